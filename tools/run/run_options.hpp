#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "controller/genotype_controller.hpp"
#include "match/default_genotypes.hpp"

namespace evoball {

// What one headless match plays, as the command line gives it.
struct HeadlessMatchOptions {
    // Genotype file or "random"; by default the bundled pair.
    std::string redSource = bundledRedPath();
    std::string blueSource = bundledBluePath();
    std::uint64_t steps = 10000;                // frames to play, one physics step each
    std::optional<std::uint32_t> clockSeconds;  // fixed calendar second; none: see clockFrom
    std::optional<std::uint32_t> clockFrom;     // a ticking clock's first second; none and
                                                // no clockSeconds: the real clock
    std::optional<std::string> tracePath;       // CSV trace destination, "-" for standard output
    // A genotype file that cannot be read plays as all zeros after the
    // viewer's message on standard output, instead of ending the run.
    bool missingAsZeros = false;
};

// Reads the command line. Gives the options to run with, or the exit status
// to end with at once: 0 after printing the help or version on standard
// output, or 2 after printing the bad option or value on standard error.
std::variant<HeadlessMatchOptions, int> parseHeadlessMatchOptions(int argc, const char* const* argv);

// The program's name in its messages.
inline constexpr const char* runProgram = "evoball-run";

}  // namespace evoball
