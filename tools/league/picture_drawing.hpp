#pragma once

#include <string>

#include "tools/common/gnuplot.hpp"

namespace evoball {

// Draws folder/NAME.png with gnuplot from a script that holds its own data
// and the line "set output 'NAME.png'", and saves the script as
// folder/NAME.gp. The picture appears whole or not at all: gnuplot draws it
// under a temporary name, "NAME.png.partial-<pid>-XXXXXX" like every
// temporary file of the tools, which is renamed over NAME.png once gnuplot
// has finished; one left by a killed process goes with the next file written
// in the folder. Without gnuplot (skipped) only the script is saved. On
// failed, error says why.
PlotResult drawPictureWhole(const std::string& folder, const std::string& name,
                            const std::string& script, std::string& error);

}  // namespace evoball
