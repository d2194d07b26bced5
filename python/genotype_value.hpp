#pragma once

#include <pybind11/pybind11.h>

#include "controller/genotype.hpp"
#include "python/initialised_caster.hpp"

namespace evoball::python {

// A genotype as Python holds it: 570 bits, each 0 or 1, never changed after
// it is made.
struct GenotypeValue {
    Genotype bits{};
};

// The bits of a Python Genotype; anything else, or a Genotype that __new__
// made without __init__, raises TypeError naming what.
const Genotype& genotypeArgument(pybind11::handle value, const char* name);

}  // namespace evoball::python

template <>
class pybind11::detail::type_caster<evoball::python::GenotypeValue>
    : public evoball::python::InitialisedCaster<evoball::python::GenotypeValue> {};
