#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// The destination of a trace: standard output, or a file that appears under
// its name only once it is complete. A regular file (or one yet to exist) is
// written as a temporary file in the same folder and renamed over the name at
// the end, so a failed or interrupted run leaves no partial trace behind and
// an older trace stays intact. Anything else that exists, a device or a pipe,
// is written in place. Output is collected in a large buffer and written in
// big blocks.
class TraceFile {
public:
    TraceFile() = default;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;
    // Removes the temporary file if the trace was not finished.
    ~TraceFile();

    // Prepares path ("-" for standard output) for writing. On failure gives
    // false and error() says why, naming the path.
    bool open(const std::string& path);

    bool toStandardOutput() const { return stream == stdout; }

    // Room for at least bytes more at the end of the buffer; what is
    // buffered is written out first if it would not fit.
    char* reserve(std::size_t bytes);
    // Adds the bytes just written at the pointer that reserve() gave.
    void commit(std::size_t bytes) { used += bytes; }

    // False once a write has failed; error() then says why.
    bool good() const { return error_.empty(); }

    // Writes out the rest and puts the trace under its name. On failure the
    // temporary file is removed, gives false and error() says why.
    bool finish();

    const std::string& error() const { return error_; }

private:
    std::FILE* stream = nullptr;
    std::string name;           // as the user gave it, for messages
    std::string path;           // where the finished trace goes
    std::string temporaryPath;  // empty when writing in place
    std::vector<char> buffer;
    std::size_t used = 0;
    std::string error_;

    void flushBuffer();
    void fail(int errorNumber);
    void discard();
};
