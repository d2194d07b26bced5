#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "tests/support/waiting.hpp"

namespace evoball {

// A private Xvfb server for one test process, on a display number the server
// picks itself (-displayfd), so tests can run in parallel. The screen is
// 1280 x 1280 x 24, large enough for the viewer's 1000 x 1000 window at
// (100, 100). Stopped when the object goes.
class XServer {
public:
    // Starts /usr/bin/Xvfb and waits until it accepts connections; on failure
    // or timeout, name() is empty and error() says why.
    explicit XServer(std::chrono::milliseconds timeout = patience);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The DISPLAY value, for example ":3"; empty when the server did not start.
    const std::string& name() const { return displayName; }
    const std::string& error() const { return failure; }

private:
    pid_t pid = -1;
    std::string displayName;
    std::string failure;
};

// Runs /usr/bin/xdotool on the display with the words of arguments
// ("mousemove 600 600 click 3"), through env and without a shell; true when
// it succeeded.
bool xdotool(const std::string& display, const std::string& arguments);

}  // namespace evoball
