#pragma once

#include <cstdint>
#include <string>

#include <pybind11/numpy.h>

#include "python/stepped_match.hpp"

namespace evoball::python {

// The picture evoball-record draws of the match as its latest step left it,
// captioned with `sides`: height x width x 3 RGB bytes, row 0 at the top.
// A width or height outside 16 to 4096 raises ValueError, and so does a
// machine where Mesa cannot draw offscreen.
pybind11::array_t<std::uint8_t> matchPicture(const SteppedMatch& core, const std::string& sides,
                                             pybind11::handle width, pybind11::handle height);

}  // namespace evoball::python
