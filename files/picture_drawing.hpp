#pragma once

#include <chrono>
#include <string>

#include "files/gnuplot.hpp"

namespace evoball {

// Draws folder/PICTURE with gnuplot from a script that has the line
// "set output 'PICTURE'" and reads its data from folder, and saves the
// script as folder/SCRIPT first, so it is there whatever comes of the
// drawing. The picture appears whole or not at all: gnuplot draws it into
// a temporary file of PICTURE's (atomic_file.hpp), from a temporary copy of
// the script that names it, and the temporary picture is renamed over
// PICTURE once gnuplot has finished. If gnuplot fails or takes longer than
// timeLimit (runGnuplot), or an ending signal comes while it draws, the
// temporary files and the earlier PICTURE are removed, so no picture of
// other data stays beside the script. Without gnuplot (skipped) only the
// script is saved. On failed, error says why, naming folder/SCRIPT or
// folder/PICTURE.
PlotResult drawPictureWhole(const std::string& folder, const std::string& picture,
                            const std::string& scriptName, const std::string& script,
                            std::string& error,
                            std::chrono::milliseconds timeLimit = gnuplotTimeLimit);

}  // namespace evoball
