#pragma once

#include <chrono>
#include <string>

// Pictures drawn by gnuplot from a script written beside their data, so a
// user can edit the script and draw them again ("gnuplot plot.gp" in that
// folder). gnuplot is optional: without it the data files are still
// written and the program says in one line that pictures were skipped.
namespace evoball {

enum class PlotResult {
    drawn,     // gnuplot ran the script and exited 0
    skipped,   // gnuplot is not installed
    failed,    // it could not be started, the script failed or took too long
};

// How long gnuplot may take over one script before it is stopped: far
// beyond what a picture takes (docs/tools.md), so only a gnuplot that hangs
// (waiting on a display or a full pipe) reaches it.
inline constexpr std::chrono::seconds gnuplotTimeLimit{60};

// Runs "gnuplot script" with folder as its working directory, so the
// script names its data and pictures without a folder; script is a path
// seen from folder. gnuplot's standard output and error are passed on to
// standard error. One still running after timeLimit is killed (failed). An
// ending signal kills it too (ending_signal.hpp). On failed, error says
// why, naming the script as shownScript.
PlotResult runGnuplot(const std::string& folder, const std::string& script,
                      const std::string& shownScript, std::string& error,
                      std::chrono::milliseconds timeLimit = gnuplotTimeLimit);

// The line a program prints on standard error when gnuplot is absent:
// "<program>: gnuplot is not installed; pictures skipped (the data and
// <folder>/<scriptName> are written)".
void reportPicturesSkipped(const std::string& program, const std::string& folder,
                           const std::string& scriptName);

}  // namespace evoball
