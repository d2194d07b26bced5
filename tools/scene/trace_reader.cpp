/*
 * Loads a trace into rows and refuses it at the first thing that is wrong. readTrace collects the
 * file's bytes, parseTrace checks the header and cuts the text into lines, and readTraceRow cuts a
 * line into fields and converts them. A problem travels back up as text, with the trace's name and
 * line number put in front by parseTrace; the string alternative of the returned variant means
 * failure.
 */
#include "tools/scene/trace_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "tools/run/trace_row.hpp"

namespace evoball {

namespace {

// Columns of a row: step, result and the doubles.
constexpr int traceColumns = 2 + traceValueCount;

// The value of a whole field written as %.17g writes a double ("inf" and
// "nan" included, which a diverged match prints); nothing for anything else,
// such as an empty field, a blank, a leading '+' or trailing text.
bool readDouble(std::string_view field, double& value) {
    const char* end = field.data() + field.size();
    // from_chars stops at the first character it cannot use, so a parsed.ptr short of the end
    // means trailing text. It also ignores the locale, so the decimal point is a point everywhere.
    const auto parsed = std::from_chars(field.data(), end, value, std::chars_format::general);
    return !field.empty() && parsed.ec == std::errc{} && parsed.ptr == end;
}

bool readWhole(std::string_view field, std::uint64_t& value) {
    const char* end = field.data() + field.size();
    if (field.empty() || field.front() < '0' || field.front() > '9') return false;
    // A number too large for 64 bits is refused as well, through parsed.ec.
    const auto parsed = std::from_chars(field.data(), end, value, 10);
    return parsed.ec == std::errc{} && parsed.ptr == end;
}

}  // namespace

// After a failure row may already hold some of the line's values, so it should be used only when
// the returned text is empty.
std::string readTraceRow(std::string_view line, TraceRow& row) {
    std::string_view fields[traceColumns];
    int count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        const std::string_view field =
            line.substr(start, comma == std::string_view::npos ? comma : comma - start);
        // Fields beyond the 18th are counted but not stored: the array is not overrun, and the
        // message can still give the true count.
        if (count < traceColumns) fields[count] = field;
        ++count;
        if (comma == std::string_view::npos) break;
        // After a trailing comma start equals line.size(), where substr gives an empty last field
        // rather than throwing.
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
            // Messages count columns from 1, so the first double, at index 2, is column 3.
            return "column " + std::to_string(column + 1) + ", '" + std::string(fields[column]) +
                   "', is not a number";
        }
    }
    return {};
}

std::variant<std::vector<TraceRow>, std::string> parseTrace(const std::string& text,
                                                            const std::string& name) {
    // sizeof counts the literal's terminating zero, which the file does not contain.
    const std::string_view header(traceHeader, sizeof traceHeader - 1);
    if (text.compare(0, header.size(), header) != 0) {
        return name + ": line 1: not the header of an evoball-run trace";
    }
    std::vector<TraceRow> rows;
    std::size_t start = header.size();
    std::uint64_t lineNumber = 1;
    while (start < text.size()) {
        ++lineNumber;
        const std::size_t newline = text.find('\n', start);
        const std::string where = name + ": line " + std::to_string(lineNumber) + ": ";
        if (newline == std::string::npos) return where + "the last line has no newline";
        TraceRow row;
        const std::string problem =
            readTraceRow(std::string_view(text).substr(start, newline - start), row);
        if (!problem.empty()) return where + problem;
        // Steps must run 0, 1, 2 and so on, so a dropped, repeated or reordered row is caught
        // here.
        const std::uint64_t expected = rows.empty() ? 0 : rows.back().step + 1;
        if (row.step != expected) {
            return where + "step " + std::to_string(row.step) + " where step " +
                   std::to_string(expected) + " should follow";
        }
        rows.push_back(row);
        start = newline + 1;
    }
    if (rows.empty()) return name + ": the trace has no rows";
    return rows;
}

std::variant<std::vector<TraceRow>, std::string> readTrace(const std::string& path) {
    const auto cannotRead = [&](int reason) {
        return "cannot read trace file '" + path + "': " + std::strerror(reason);
    };
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return cannotRead(errno);
    std::string text;
    char block[1 << 16];
    while (true) {
        const ssize_t got = read(fd, block, sizeof block);
        // A signal may interrupt the read before it delivers anything; the same read is then tried
        // again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Saved first, because close() may change errno.
            const int reason = errno;  // a folder: EISDIR
            close(fd);
            return cannotRead(reason);
        }
        if (got == 0) break;
        text.append(block, static_cast<std::size_t>(got));
    }
    close(fd);
    return parseTrace(text, path);
}

}  // namespace evoball
