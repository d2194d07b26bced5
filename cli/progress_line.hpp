#pragma once

#include <cstdio>
#include <string>

// A line of progress on standard error. On a terminal it is live: rewritten
// in place with a carriage return as often as the program likes. Anywhere
// else (a log file, a pipe) live updates are dropped and only the lines the
// program marks as lasting are written, one per line, so a log stays short.
namespace evoball {

class ProgressLine {
public:
    // live: whether stream is a terminal.
    ProgressLine(std::FILE* stream, bool live) : stream(stream), live(live) {}
    // For standard error, live when it is a terminal.
    ProgressLine();
    // Ends a live line still shown, as when an exception unwinds past it,
    // so that the line naming the problem starts a line of its own.
    ~ProgressLine() { close(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Replaces the live line with text; nothing when not live.
    void update(const std::string& text);
    // Writes text as a line that stays: on a terminal over the live line,
    // which shows again at the next update.
    void keep(const std::string& text);
    // Ends the live line, if one is shown, with a newline. Call before the
    // program writes anything else on the stream.
    void close();

    bool isLive() const { return live; }

private:
    std::FILE* stream;
    bool live;
    std::size_t shownWidth = 0;  // characters of the live line on screen; 0: none
};

}  // namespace evoball
