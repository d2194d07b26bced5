// viewer_screenshot: runs the real viewer with two genotype files in a
// private Xvfb server for a while and saves its window as a PNG file.
//   viewer_screenshot <evoball> <red genotype> <blue genotype> <out.png> [seconds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/viewer/png_file.hpp"
#include "tests/support/viewer_process.hpp"
#include "tests/support/window_image.hpp"
#include "tests/support/x_server.hpp"

namespace evoball {

namespace {

// Returns the failing exit status, so main can report and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "viewer_screenshot: %s\n", message.c_str());
    return 1;
}

}  // namespace

}  // namespace evoball

using namespace evoball;

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        return fail("usage: viewer_screenshot <evoball> <red genotype> <blue genotype> "
                    "<out.png> [seconds]");
    }
    // The viewer starts in the run folder, where a relative path would no longer lead to the
    // binary. The same string is the window title waited for below.
    const std::string binary = std::filesystem::absolute(argv[1]).string();
    double seconds = 3.0;
    if (argc == 6) {
        char* end = nullptr;
        seconds = std::strtod(argv[5], &end);
        // Rejects text without a number, text after it as in "3s", and values out of range. The
        // negated range test also catches NaN, for which both comparisons are false.
        if (end == argv[5] || *end != '\0' || !(seconds >= 0.0 && seconds <= 600.0)) {
            return fail("seconds must be a number from 0 to 600, not '" + std::string(argv[5]) +
                        "'");
        }
    }
    for (int i = 2; i <= 3; ++i) {
        if (!std::filesystem::is_regular_file(argv[i])) {
            return fail(std::string("cannot read genotype file ") + argv[i]);
        }
    }

    // The order of these objects matters: they are destroyed in reverse, so the viewer is killed
    // before its folder is removed, and the server stops last.
    XServer server;
    if (server.name().empty()) return fail(server.error());
    XConnection x(server.name());
    if (!x.connected()) return fail("cannot connect to " + server.name());
    RunFolder folder;
    folder.addGenotype(argv[2], "RedGenotype.txt");
    folder.addGenotype(argv[3], "BlueGenotype.txt");
    ViewerProcess viewer(binary, folder, server.name());
    const auto window = x.waitForWindow(binary, std::chrono::seconds(60));
    if (!window) return fail("the viewer's window did not appear");
    // Lets the match run on before the picture is taken; the time counts from the window's
    // appearance, not from the program's start.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const auto image = x.capture(*window);
    if (!image) return fail("cannot read the viewer's window");
    if (!writePng(*image, argv[4])) return fail(std::string("cannot write ") + argv[4]);
    return 0;
}
