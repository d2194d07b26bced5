#pragma once

#include <cstdint>

#include <pybind11/pybind11.h>

namespace evoball::python {

// Largest calendar second a match clock or a random genotype's seed can be.
inline constexpr std::uint64_t largestClockSecond = 4294967295u;

// A whole number from smallest to largest out of a Python int or NumPy
// integer: another type raises TypeError, a value out of range ValueError
// naming the argument and the range.
std::uint64_t wholeNumberArgument(pybind11::handle value, const char* name,
                                  std::uint64_t smallest, std::uint64_t largest);

// A whole number from 0 to largest, as above.
inline std::uint64_t wholeNumberArgument(pybind11::handle value, const char* name,
                                         std::uint64_t largest) {
    return wholeNumberArgument(value, name, 0, largest);
}

// A calendar second, 0 to 4294967295, as wholeNumberArgument reads it.
inline std::uint32_t clockSecondArgument(pybind11::handle value, const char* name) {
    return static_cast<std::uint32_t>(wholeNumberArgument(value, name, largestClockSecond));
}

}  // namespace evoball::python
