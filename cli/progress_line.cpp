/*
 * Redraws one line in place, with shownWidth carrying the length of the last drawn text from
 * update to keep and close.
 */
#include "cli/progress_line.hpp"

#include <unistd.h>

namespace evoball {

ProgressLine::ProgressLine() : stream(stderr), live(isatty(STDERR_FILENO) != 0) {}

void ProgressLine::update(const std::string& text) {
    if (!live) return;
    // Blanks cover what is left of a longer line shown before.
    const std::size_t blanks = shownWidth > text.size() ? shownWidth - text.size() : 0;
    std::fprintf(stream, "\r%s%*s", text.c_str(), static_cast<int>(blanks), "");
    // The blanks leave the cursor past the text; writing it again puts the cursor at its end.
    if (blanks > 0) std::fprintf(stream, "\r%s", text.c_str());
    std::fflush(stream);
    shownWidth = text.size();
}

void ProgressLine::keep(const std::string& text) {
    if (live && shownWidth > 0) {
        std::fprintf(stream, "\r%*s\r", static_cast<int>(shownWidth), "");
        shownWidth = 0;
    }
    std::fprintf(stream, "%s\n", text.c_str());
    std::fflush(stream);
}

void ProgressLine::close() {
    // Stays 0 when not live, so a log gets no empty line.
    if (shownWidth > 0) std::fputc('\n', stream);
    shownWidth = 0;
    std::fflush(stream);
}

}  // namespace evoball
