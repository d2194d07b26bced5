#pragma once

#include <string>
#include <string_view>

// Standard output whose every failure is noticed: a program that could not
// write what it was asked to write ends with exitFailed, not exitDone.
namespace evoball {

// Gives each of descriptors 0, 1 and 2 that is closed a placeholder opened
// the wrong way round (/dev/null write-only for 0, read-only for 1 and 2): no
// file the program opens later can land on them, and reading or writing them
// still fails, as it would have on the closed descriptor. Called by
// ToolCommandLine's constructor, so every program does it first.
void guardStandardDescriptors();

// Writes text to standard output. False once any write to it has failed;
// the first failure's reason is kept for finishStandardOutput.
bool printOut(std::string_view text);

// printf to standard output, with the same checks as printOut.
bool printOutFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether every write to standard output has succeeded so far.
bool standardOutputGood();

// Ends a program's use of standard output: flushes and closes it. If that
// or any earlier write failed, prints "<program>: cannot write standard
// output: <reason>" on standard error and returns exitFailed; otherwise
// returns status. Nothing may be written to standard output afterwards.
int finishStandardOutput(const std::string& program, int status);

}  // namespace evoball
