#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "files/atomic_file.hpp"

namespace evoball {

// The destination of a trace, written by the one whole-file policy of the
// tools (files/atomic_file.hpp): a regular file appears under its
// name only once it is complete, a failed or interrupted run leaves an
// older trace intact, and standard output ("-", /dev/stdout), a pipe or a
// device is written in place. Rows are collected in a large buffer and
// written in big blocks.
class TraceFile {
public:
    // Prepares path for writing. On failure gives false and error() says
    // why, naming the path.
    bool open(const std::string& path);

    // Whether the trace goes to the program's own standard output.
    bool toStandardOutput() const { return file.isStandardOutput(); }

    // Room for at least bytes more at the end of the buffer; what is
    // buffered is written out first if it would not fit.
    char* reserve(std::size_t bytes);
    // Adds the bytes just written at the pointer that reserve() gave.
    void commit(std::size_t bytes) { used += bytes; }

    // False once a write has failed; error() then says why.
    bool good() const { return file.error().empty(); }

    // Writes out the rest and puts the trace under its name. On failure
    // nothing new is left under the name, and error() says why.
    bool finish();

    const std::string& error() const { return file.error().empty() ? openError : file.error(); }

private:
    evoball::AtomicFile file;
    std::vector<char> buffer;
    std::size_t used = 0;
    std::string openError;

    void flushBuffer();
};

}  // namespace evoball
