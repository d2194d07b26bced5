// A thread that plays matches keeps no thread_local object with a
// destructor: glibc ends the whole process, with no exception to catch, when
// it cannot record such a destructor for lack of memory, where running out
// of memory must end a program with one line and status 1. The test binary
// stands in for the C++ runtime's __cxa_thread_atexit, through which every
// such object's destructor is recorded, and counts the calls.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "controller/genotype_controller.hpp"
#include "match/match_play.hpp"
#include "tests/support/genotype_builder.hpp"

namespace {

std::atomic<int> destructorsRecorded{0};

}  // namespace

extern "C" int __cxa_thread_atexit(void (*destructor)(void*), void* object, void* dso) {
    using Record = int (*)(void (*)(void*), void*, void*);
    static const Record next = reinterpret_cast<Record>(dlsym(RTLD_NEXT, "__cxa_thread_atexit"));
    destructorsRecorded.fetch_add(1);
    return next(destructor, object, dso);
}

using namespace evoball;

TEST(ThreadData, AThreadPlayingMatchesRecordsNoDestructor) {
    // The hand-built chaser against itself: a rally that ends in a goal, so
    // the match keeps and replays it.
    const Genotype red = chaserGenotype(), blue = chaserGenotype();
    for (const DecisionEngine engine : {DecisionEngine::compiled, DecisionEngine::interpreted}) {
        SCOPED_TRACE(engine == DecisionEngine::compiled ? "compiled" : "interpreted");
        const int before = destructorsRecorded.load();
        std::thread player([&] {
            // Compiling makes code on this thread; the match replays its rally.
            GenotypeController made(red, engine);
            (void)playMatch(red, blue, 7, 3000);
        });
        player.join();
        EXPECT_EQ(destructorsRecorded.load(), before);
    }
}
