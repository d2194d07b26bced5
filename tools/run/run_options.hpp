#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "controller/genotype_controller.hpp"

// What one headless match plays, as the command line gives it.
struct RunOptions {
    std::string redSource = redGenotypePath;    // genotype file or "random"
    std::string blueSource = blueGenotypePath;  // genotype file or "random"
    std::uint64_t steps = 10000;                // frames to play, one physics step each
    std::optional<std::uint32_t> clockSeconds;  // fixed calendar second; none: the real clock
    std::optional<std::string> tracePath;       // CSV trace destination, "-" for standard output
};

// Exit status of a command line that names a bad option or value.
inline constexpr int badUsageStatus = 2;

// Reads the command line. Gives the options to run with, or the exit status
// to end with at once: 0 after printing the help on standard output, or
// badUsageStatus after printing one line on standard error naming the bad
// option or value.
std::variant<RunOptions, int> parseRunOptions(int argc, const char* const* argv);
