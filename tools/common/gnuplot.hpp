#pragma once

#include <string>

// Pictures drawn by gnuplot from a script written beside their data, so a
// user can edit the script and draw them again ("gnuplot plot.gp" in that
// folder). gnuplot is optional: without it the data files are still
// written and the program says in one line that pictures were skipped.
namespace evoball {

enum class PlotResult {
    drawn,     // gnuplot ran the script and exited 0
    skipped,   // gnuplot is not installed
    failed,    // it could not be started, or the script failed
};

// Writes script (as a whole file) to folder/scriptName, then runs
// "gnuplot scriptName" with folder as its working directory, so the script
// names its data and pictures without a folder. gnuplot's standard output
// and error are passed on to standard error. On failed, error says why.
PlotResult drawWithGnuplot(const std::string& folder, const std::string& scriptName,
                           const std::string& script, std::string& error);

// The line a program prints on standard error when gnuplot is absent:
// "<program>: gnuplot is not installed; pictures skipped (the data and
// <folder>/<scriptName> are written)".
void reportPicturesSkipped(const std::string& program, const std::string& folder,
                           const std::string& scriptName);

}  // namespace evoball
