// The registry's checks refuse a key given twice and a run's key that a
// generation could reach; the registry itself passes them at compile time.
#include "match/random_streams.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace evoball;

TEST(RandomStreams, TheChecksRefuseAPlantedCollision) {
    using Keys = std::array<std::uint64_t, 4>;
    EXPECT_TRUE(stream_checks::allDiffer(Keys{1, 2, 3, ~std::uint64_t{0}}));
    EXPECT_FALSE(stream_checks::allDiffer(Keys{1, 2, 3, 2}));
    EXPECT_FALSE(stream_checks::allDiffer(Keys{7, 1, 2, 7}));
    // A run's key planted among the generation numbers.
    Keys runKeys{};
    std::copy_n(run_stream::all.begin(), runKeys.size(), runKeys.begin());
    EXPECT_TRUE(stream_checks::allAtLeast(runKeys, run_stream::generationKeysBelow));
    runKeys[2] = 1000;
    EXPECT_FALSE(stream_checks::allAtLeast(runKeys, run_stream::generationKeysBelow));
    static_assert(!stream_checks::allDiffer(Keys{5, 5, 6, 7}));
}
