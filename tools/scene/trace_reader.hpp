#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/run/trace_row.hpp"

namespace evoball {

// Reads a whole trace file. Refuses anything that evoball-run would not have
// written: a first line other than its header, a row of another column count,
// a value that is not a number, a step that does not follow the row before by
// one (the first row is step 0), a result other than 0, 1 or 2, a last line
// without its newline, or no row at all. The error names the file and, for a
// row, its line number counted from 1.
std::variant<std::vector<TraceRow>, std::string> readTrace(const std::string& path);

// Reads one row's text (without its newline) into row, whatever its step:
// an empty text if it is a row, else what is wrong with it.
std::string readTraceRow(std::string_view line, TraceRow& row);

// The same as readTrace for text already in memory; name is what the error calls it.
std::variant<std::vector<TraceRow>, std::string> parseTrace(const std::string& text,
                                                            const std::string& name);

}  // namespace evoball
