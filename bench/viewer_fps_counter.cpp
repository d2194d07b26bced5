// Frame counter for the viewer benchmark. Linked into the evoball_fps build
// of the unchanged viewer with -Wl,--wrap=glutSwapBuffers, so every frame the
// viewer shows passes through here. When the process ends (right mouse
// button) it prints how many frames were shown and at what rate, measured
// from the first shown frame to the last so start-up is left out.
#include <chrono>
#include <cstdio>

extern "C" void __real_glutSwapBuffers();
extern "C" void __wrap_glutSwapBuffers();

namespace {

using Clock = std::chrono::steady_clock;

struct FrameCounter {
    long frames = 0;
    Clock::time_point first;
    Clock::time_point last;

    ~FrameCounter() {
        if (frames < 2) {
            std::printf("frames %ld: too few to give a rate\n", frames);
            return;
        }
        const double seconds = std::chrono::duration<double>(last - first).count();
        std::printf("frames %ld in %.2f s: %.1f frames per second\n", frames, seconds,
                    static_cast<double>(frames - 1) / seconds);
        std::fflush(stdout);
    }
};

FrameCounter counter;

}  // namespace

extern "C" void __wrap_glutSwapBuffers() {
    __real_glutSwapBuffers();
    counter.last = Clock::now();
    if (counter.frames == 0) counter.first = counter.last;
    ++counter.frames;
}
