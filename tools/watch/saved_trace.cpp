/*
 * Gathers the trace as text in memory and writes it only in finish, so begin can drop an earlier
 * match's rows.
 */
#include "tools/watch/saved_trace.hpp"

namespace evoball {

bool SavedTrace::open(const std::string& path, std::string& error) {
    opened = file.open(path, error);
    return opened;
}

void SavedTrace::begin(const TraceRow& kickOff) {
    // sizeof counts the terminating zero, which must stay out of the text.
    text.assign(traceHeader, sizeof traceHeader - 1);
    add(kickOff);
}

void SavedTrace::add(const TraceRow& row) {
    char line[traceRowCapacity];
    text.append(line, formatTraceRow(line, row));
}

bool SavedTrace::finish(std::string& error) {
    if (!opened) return true;
    // Cleared first, so a second call writes nothing.
    opened = false;
    if (file.write(text) && file.commit()) return true;
    error = file.error();
    return false;
}

}  // namespace evoball
