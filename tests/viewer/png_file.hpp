#pragma once

#include <string>

#include "tests/support/window_image.hpp"

namespace evoball {

// Writes the picture as an 8-bit RGB PNG file; false (and no file left
// behind) when it cannot be written.
bool writePng(const WindowImage& image, const std::string& path);

}  // namespace evoball
