#include "files/trace_file.hpp"

namespace evoball {

namespace {

// Bytes collected before they are written out: large enough that writing
// costs little next to formatting the rows.
constexpr std::size_t bufferBytes = std::size_t{1} << 20;

}  // namespace

bool TraceFile::open(const std::string& path) {
    buffer.resize(bufferBytes);
    used = 0;
    return file.open(path, openError);
}

char* TraceFile::reserve(std::size_t bytes) {
    if (buffer.size() - used < bytes) flushBuffer();
    return buffer.data() + used;
}

void TraceFile::flushBuffer() {
    if (used > 0) file.write(std::string_view(buffer.data(), used));
    used = 0;
}

bool TraceFile::finish() {
    flushBuffer();
    return file.commit();
}

}  // namespace evoball
