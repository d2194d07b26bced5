#pragma once

#include <string>

#include "tools/common/gnuplot.hpp"

namespace evoball {

// Draws folder/PICTURE with gnuplot from a script that has the line
// "set output 'PICTURE'" and reads its data from folder, and saves the
// script as folder/SCRIPT. The picture appears whole or not at all: gnuplot
// draws it under a temporary name, "PICTURE.partial-<pid>-XXXXXX" like every
// temporary file of the tools, which is renamed over PICTURE once gnuplot
// has finished; one left by a killed process goes with the next file written
// in the folder. Without gnuplot (skipped) only the script is saved. On
// failed, error says why.
PlotResult drawPictureWhole(const std::string& folder, const std::string& picture,
                            const std::string& scriptName, const std::string& script,
                            std::string& error);

}  // namespace evoball
