// Formats trace rows natively, for the page's tests: reads lines of sixteen
// doubles given as hexadecimal bit patterns and writes each as the trace row
// of step 0, result 0 that evoball-run would write.

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "match/trace_row.hpp"

int main() {
    using namespace evoball;
    TraceRow row;
    const auto places = traceRowValues(row);
    char text[traceRowCapacity];
    while (true) {
        for (int i = 0; i < traceValueCount; ++i) {
            std::uint64_t bits = 0;
            if (std::scanf("%" SCNx64, &bits) != 1) return 0;
            std::memcpy(places[i], &bits, sizeof bits);
        }
        std::fwrite(text, 1, formatTraceRow(text, row), stdout);
    }
}
