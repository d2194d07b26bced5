#pragma once

#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "python/stepped_match.hpp"

namespace evoball::python {

// The name of value's type, for messages: never the value itself, which
// for a genotype is 570 characters.
std::string typeName(pybind11::handle value);

// An array's shape as Python prints it: "(3, 2)".
std::string shapeText(const pybind11::array& array);

// A force: two finite numbers (anything NumPy makes a float64 array of
// shape (2,) of) whose squared length is finite, so that the physics can
// scale it. Anything else raises ValueError naming `name`.
Vec2 forceArgument(pybind11::handle value, const char* name);

// True for "red", false for "blue"; anything else raises ValueError (a
// text) or TypeError.
bool sideArgumentName(pybind11::handle side);

// A path as os.fspath gives it, encoded as the file system wants it;
// anything else raises TypeError.
std::string pathArgument(pybind11::handle path);

// An observation as Python sees it: a dict of float64 arrays ('directions'
// 16 x 2, 'features' 128, 'ball', 'self', 'opponent' 4 each).
pybind11::dict observationDict(const Observation& seen);

}  // namespace evoball::python
