#pragma once

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>
#include <string>

// Accepts a 64-bit unsigned option value only as plain decimal digits within
// range. CLI11's own conversion would wrap a negative or too large value
// around, or read 0x10 as sixteen.
inline CLI::Validator decimalUint64() {
    return CLI::Validator(
        [](std::string& text) {
            errno = 0;
            const bool ok = !text.empty() &&
                            text.find_first_not_of("0123456789") == std::string::npos &&
                            (std::strtoull(text.c_str(), nullptr, 10), errno != ERANGE);
            return ok ? std::string() : "must be a whole number from 0 to 2^64 - 1, not " + text;
        },
        "UINT64");
}
