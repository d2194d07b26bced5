// The Python module evoball: the game's exact simulation inside a Python
// program, for evolutionary algorithms written there.

#include "python/bindings.hpp"

using namespace evoball;

PYBIND11_MODULE(_evoball, module) {
    module.doc() =
        "The evoball match simulation: genotypes, matches stepped one frame at a time, and "
        "many matches played on every core. Every match is bit for bit the one that "
        "evoball-run plays with the same genotypes and --clock.";
    module.attr("__version__") = EVOBALL_VERSION;
    // Every docstring starts with its signature in Python's terms
    // ("red: Genotype | Callable | None"), where pybind11's own would name
    // the C++ types ("red: handle").
    pybind11::options options;
    options.disable_function_signatures();
    evoball::python::bindGenotype(module);
    evoball::python::bindMatch(module);
    evoball::python::bindEvaluate(module);
    evoball::python::bindVecEnv(module);
}
