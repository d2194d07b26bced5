// The golden matches built with emscripten and run under node: prints each
// match's hash, steps and goals, and ends with status 1 if any differs from
// what every native build gives. The argument is the folder of the golden
// genotypes.

#include <cinttypes>
#include <cstdio>

#include "tests/support/golden_runs.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: golden_core.js DATA_FOLDER\n");
        return 2;
    }
    int status = 0;
    for (const evoball::GoldenCase& golden : evoball::goldenCases()) {
        const evoball::GoldenRun got = golden.play(argv[1]);
        const evoball::GoldenRun& want = golden.expected;
        const bool same = got.hash == want.hash && got.steps == want.steps &&
                          got.right == want.right && got.left == want.left;
        std::printf("%s %s: hash %" PRIu64 " steps %d goals %d:%d\n", same ? "same" : "DIFFERENT",
                    golden.name, got.hash, got.steps, got.right, got.left);
        if (!same) status = 1;
    }
    return status;
}
