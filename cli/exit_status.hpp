#pragma once

#include <cstdio>
#include <string>

#include "cli/message_text.hpp"

// Exit statuses shared by every command-line program of evoball.
namespace evoball {

// The program did what it was asked (also after --help and --version).
inline constexpr int exitDone = 0;
// It could not do it: a file could not be read or written, standard output
// failed, a run folder is locked, a genotype file is missing. One line on
// standard error names the problem.
inline constexpr int exitFailed = 1;
// The command line is wrong; nothing was read or written. Standard error
// holds "evoball-X: <what is wrong>" and "Try 'evoball-X --help'.".
inline constexpr int exitUsage = 2;

// Writes "PROGRAM: WHAT" as the one line on standard error that names why a
// program could not do its work, and gives the status to exit with. WHAT is
// shown as printableText shows it, so a file name or a line of a file in it
// can neither break the line nor drive the terminal.
inline int failWith(const char* program, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", program, printableText(what).c_str());
    return exitFailed;
}

}  // namespace evoball
