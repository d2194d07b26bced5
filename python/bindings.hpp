#pragma once

#include <pybind11/pybind11.h>

namespace evoball::python {

// Each adds one part of the module's interface to module.
void bindGenotype(pybind11::module_& module);
void bindMatch(pybind11::module_& module);
void bindEvaluate(pybind11::module_& module);
void bindVecEnv(pybind11::module_& module);

}  // namespace evoball::python
