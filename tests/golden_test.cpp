#include <gtest/gtest.h>

#include "tests/golden_runs.hpp"

using namespace evoball;

// Each golden match gives its hash, step count and goals (golden_runs.hpp).
TEST(Golden, EveryMatchGivesItsHash) {
    for (const GoldenCase& golden : goldenCases()) {
        SCOPED_TRACE(golden.name);
        const GoldenRun result = golden.play(EVOBALL_TEST_DATA);
        EXPECT_EQ(result.steps, golden.expected.steps);
        EXPECT_EQ(result.right, golden.expected.right);
        EXPECT_EQ(result.left, golden.expected.left);
        EXPECT_EQ(result.hash, golden.expected.hash);
    }
}
