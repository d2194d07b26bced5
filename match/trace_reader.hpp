#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "match/trace_row.hpp"

namespace evoball {

// Reads the rows of a trace one at a time, in order, from a file, a pipe or
// a device, holding only a block of its text at once: a trace of any length
// (or /dev/zero, or a pipe that never ends) takes the same memory, and
// nothing is read beyond the row asked for last. Refuses anything that
// evoball-run would not have written: a first line other than its header, a
// line longer than any row (traceRowCapacity bytes or more), a row of
// another column count, a value that is not a number, a step that does not
// follow the row before by one (the first row is step 0), a result other
// than 0, 1 or 2, a last line without its newline, or no row at all. The
// problem names the file and, for a line, its number counted from 1.
class TraceReader {
public:
    // Opens the trace at path; a file that cannot be opened is the problem
    // of the first next().
    explicit TraceReader(const std::string& path);
    // Reads text already in memory; name is what problems call it.
    TraceReader(std::string text, std::string name);
    ~TraceReader();
    TraceReader(const TraceReader&) = delete;
    TraceReader& operator=(const TraceReader&) = delete;

    // The next row, checked: true with row set. False at the end of the
    // trace (problem() empty) or on a problem (problem() says what); every
    // later call gives false again.
    bool next(TraceRow& row);
    const std::string& problem() const { return problem_; }

private:
    enum class Line { whole, end, tooLong, unfinished, unreadable };

    std::string name;
    int descriptor = -1;   // the file read; -1: the text in memory
    std::string text;      // the text read when there is no file
    std::size_t textRead = 0;
    std::vector<char> block;          // text read and not yet taken
    std::size_t begin = 0, end = 0;   // the part of block not yet taken
    std::size_t searched = 0;         // bytes from begin known to hold no newline
    bool atEnd = false;               // the source has nothing more
    int readError = 0;                // errno of a read that failed
    bool headerRead = false;
    std::uint64_t lineNumber = 0;     // lines taken so far
    std::uint64_t rowsRead = 0;
    bool finished = false;
    std::string problem_;

    Line nextLine(std::string_view& line);
    long readMore();
    bool fail(const std::string& what);
};

// Reads a whole trace file through TraceReader: all its rows, or its
// problem.
std::variant<std::vector<TraceRow>, std::string> readTrace(const std::string& path);

// The same for text already in memory; name is what the error calls it.
std::variant<std::vector<TraceRow>, std::string> parseTrace(const std::string& text,
                                                            const std::string& name);

// Reads one row's text (without its newline) into row, whatever its step:
// an empty text if it is a row, else what is wrong with it.
std::string readTraceRow(std::string_view line, TraceRow& row);

}  // namespace evoball
