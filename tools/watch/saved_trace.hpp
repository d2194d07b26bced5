#pragma once

#include <string>

#include "files/atomic_file.hpp"
#include "match/trace_row.hpp"

namespace evoball {

// The trace of what evoball-watch played (--save-trace FILE), in
// evoball-run's format: its header, the kick-off row and one row per step.
// A restart begins it anew. The rows are kept and written whole when the
// window ends, so FILE holds one whole match or is left as it was.
class SavedTrace {
public:
    // Prepares path for writing; false with error set when it cannot be.
    bool open(const std::string& path, std::string& error);
    bool active() const { return opened; }

    // Starts the trace again at the kick-off row.
    void begin(const TraceRow& kickOff);
    // Adds the row of one step.
    void add(const TraceRow& row);
    // Writes the trace under its name; false with error set when that failed.
    bool finish(std::string& error);

private:
    AtomicFile file;
    std::string text;
    bool opened = false;
};

}  // namespace evoball
