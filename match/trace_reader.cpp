/*
 * Turns the text of a trace into checked rows, one row per call, whether the text comes from a
 * file descriptor or from memory. Bytes go from the source into a fixed block, are cut there at
 * newlines, and each line is split at its commas and converted. The reader's state ties the steps
 * together: the window of untaken bytes, the line and row counts, and the first problem, which
 * ends reading for good. The functions that return a whole trace run such a reader until it stops,
 * then look at its problem to tell a clean end from a failure.
 */
#include "match/trace_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "match/number_reader.hpp"
#include "match/trace_row.hpp"

namespace evoball {

namespace {

// Columns of a row: step, result and the doubles.
constexpr int traceColumns = 2 + traceValueCount;

// The value of a whole field as %.17g writes a double ("inf" and "nan"
// included, which a diverged match prints); false for anything else, such
// as an empty field, a blank, a leading '+' or trailing text.
bool readDouble(std::string_view field, double& value) {
    const std::optional<double> read = readPrintedDouble(field);
    if (read) value = *read;
    return read.has_value();
}

// A step or a result as evoball-run writes it: plain decimal digits.
bool readWhole(std::string_view field, std::uint64_t& value) {
    // The full 64-bit range is allowed here; tighter limits, such as 2 for a result, are the
    // caller's to check.
    const NumberRead<std::uint64_t> read = readWholeNumber(field, 0, UINT64_MAX);
    if (read.value) value = *read.value;
    return read.value.has_value();
}

}  // namespace

// Fills row as it goes, so a line refused late, say at column 5, leaves row with its new step,
// result and earlier values.
std::string readTraceRow(std::string_view line, TraceRow& row) {
    std::string_view fields[traceColumns];
    int count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        const std::string_view field =
            line.substr(start, comma == std::string_view::npos ? comma : comma - start);
        // Fields beyond the array are counted but not stored, so the message can give the true
        // column count. An empty line counts as one empty field.
        if (count < traceColumns) fields[count] = field;
        ++count;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (count != traceColumns) {
        return std::to_string(count) + " columns where a trace row has " +
               std::to_string(traceColumns);
    }
    if (!readWhole(fields[0], row.step)) {
        return "the step '" + std::string(fields[0]) + "' is not a whole number";
    }
    std::uint64_t result = 0;
    if (!readWhole(fields[1], result) || result > 2) {
        return "the result '" + std::string(fields[1]) + "' is not 0, 1 or 2";
    }
    row.result = static_cast<int>(result);
    const auto targets = traceRowValues(row);
    for (int column = 2; column < traceColumns; ++column) {
        if (!readDouble(fields[column], *targets[column - 2])) {
            return "column " + std::to_string(column + 1) + ", '" + std::string(fields[column]) +
                   "', is not a number";
        }
    }
    return {};
}

namespace {

// Bytes read from the source at once; far more than a line may hold.
constexpr std::size_t blockBytes = std::size_t{1} << 16;
// nextLine asks for more only while fewer than traceRowCapacity bytes are untaken, so a larger
// block leaves room to read into. With no room, a read would return 0 and pass for the end of the
// source.
static_assert(blockBytes > traceRowCapacity);

// The header without its newline, as a line holds it.
constexpr std::string_view headerLine(traceHeader, sizeof traceHeader - 2);

}  // namespace

TraceReader::TraceReader(const std::string& path) : name(path), block(blockBytes) {
    descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The descriptor stays -1, which also marks text in memory; fail sets finished, so next
    // returns before it reads anything.
    if (descriptor < 0) fail("cannot read trace file '" + path + "': " + std::strerror(errno));
}

TraceReader::TraceReader(std::string content, std::string shownName)
    : name(std::move(shownName)), text(std::move(content)), block(blockBytes) {}

TraceReader::~TraceReader() {
    if (descriptor >= 0) close(descriptor);
}

// Keeps the first problem only, and returns false so that next can end with it directly.
bool TraceReader::fail(const std::string& what) {
    if (problem_.empty()) problem_ = what;
    finished = true;
    return false;
}

long TraceReader::readMore() {
    // The ranges may overlap, hence memmove. searched counts from begin, so it stays right after
    // the move.
    if (begin > 0) {  // the untaken part to the front, room behind it
        std::memmove(block.data(), block.data() + begin, end - begin);
        end -= begin;
        begin = 0;
    }
    const std::size_t room = block.size() - end;
    // Returns 0 once the text is used up, just as read does at the end of a file.
    if (descriptor < 0) {
        const std::size_t count = std::min(room, text.size() - textRead);
        std::memcpy(block.data() + end, text.data() + textRead, count);
        textRead += count;
        end += count;
        return static_cast<long>(count);
    }
    while (true) {
        const ssize_t got = read(descriptor, block.data() + end, room);
        if (got < 0 && errno == EINTR) continue;
        if (got > 0) end += static_cast<std::size_t>(got);
        return static_cast<long>(got);
    }
}

TraceReader::Line TraceReader::nextLine(std::string_view& line) {
    while (true) {
        const char* from = block.data() + begin;
        // Looks only at bytes not searched before: with 100 bytes known to hold no newline and 50
        // more read, it scans just those 50.
        if (const void* newline = std::memchr(from + searched, '\n', end - begin - searched)) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - from);
            if (length >= traceRowCapacity) return Line::tooLong;
            // The view points into block, so it holds only until the next readMore moves or
            // overwrites the bytes.
            line = std::string_view(from, length);
            begin += length + 1;
            searched = 0;
            ++lineNumber;
            return Line::whole;
        }
        searched = end - begin;
        if (searched >= traceRowCapacity) return Line::tooLong;
        if (atEnd) return searched > 0 ? Line::unfinished : Line::end;
        const long got = readMore();
        if (got < 0) {
            // Saved at once, since later calls may change errno before the message is built.
            readError = errno;
            return Line::unreadable;
        }
        atEnd = got == 0;
    }
}

bool TraceReader::next(TraceRow& row) {
    if (finished) return false;
    std::string_view line;
    Line found = nextLine(line);
    // A failed read is left to the switch below, to be reported with its own cause. An empty
    // source fails here, as it has no header.
    if (!headerRead && found != Line::unreadable) {
        if (found != Line::whole || line != headerLine) {
            return fail(name + ": line 1: not the header of an evoball-run trace");
        }
        headerRead = true;
        found = nextLine(line);
    }
    // The line taken, or the one that could not be.
    const std::uint64_t number = lineNumber + (found == Line::whole ? 0 : 1);
    const std::string where = name + ": line " + std::to_string(number) + ": ";
    switch (found) {
        case Line::whole:
            break;
        case Line::end:
            if (rowsRead == 0) return fail(name + ": the trace has no rows");
            finished = true;
            return false;
        case Line::tooLong:
            return fail(where + "longer than any trace row (" +
                        std::to_string(traceRowCapacity) + " characters or more)");
        case Line::unfinished:
            return fail(where + "the last line has no newline");
        case Line::unreadable:
            return fail("cannot read trace file '" + name + "': " + std::strerror(readError));
    }
    if (const std::string wrong = readTraceRow(line, row); !wrong.empty()) {
        return fail(where + wrong);
    }
    // rowsRead is also the step expected next: after steps 0 and 1 it is 2, so a repeated 1 or a
    // skip to 3 is refused.
    if (row.step != rowsRead) {
        return fail(where + "step " + std::to_string(row.step) + " where step " +
                    std::to_string(rowsRead) + " should follow");
    }
    ++rowsRead;
    return true;
}

namespace {

std::variant<std::vector<TraceRow>, std::string> allRows(TraceReader& reader) {
    std::vector<TraceRow> rows;
    TraceRow row;
    while (reader.next(row)) rows.push_back(row);
    // next gives false both at the end and on a problem; on a problem the rows already gathered
    // are dropped.
    if (!reader.problem().empty()) return reader.problem();
    return rows;
}

}  // namespace

std::variant<std::vector<TraceRow>, std::string> parseTrace(const std::string& text,
                                                            const std::string& name) {
    TraceReader reader(text, name);
    return allRows(reader);
}

std::variant<std::vector<TraceRow>, std::string> readTrace(const std::string& path) {
    TraceReader reader(path);
    return allRows(reader);
}

}  // namespace evoball
