#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The keys of every random stream the programs derive with mix64
// (mix64.hpp) from a seed, in one place, with compile-time checks that no
// two streams under the same root share a key. Every key is part of the
// files the programs write: changing one changes every run or league that
// draws from its stream.
namespace evoball {

// Streams of one generation of evoball-evolve, under the generation's key
// mix64(seed, generation).
namespace generation_stream {
// The opponents each individual meets (schedule.cpp).
inline constexpr std::uint64_t opponents = 1;
// Tournaments, crossover and mutation of the next generation (breeding.cpp).
inline constexpr std::uint64_t breeding = 2;
// The matches' clock seconds: match m kicks off at mix64(mix64(key, 3), m)
// (schedule.cpp).
inline constexpr std::uint64_t clocks = 3;
// The clock seconds of the extra matches of members that won all their
// matches: extra match j of member i kicks off at
// mix64(mix64(mix64(key, 4), i), j) (schedule.cpp).
inline constexpr std::uint64_t sweepClocks = 4;

inline constexpr std::array all = {opponents, breeding, clocks, sweepClocks};
}  // namespace generation_stream

// Streams of one evoball-evolve run under its --seed, beside the
// generations' keys mix64(seed, g) for g = 0, 1, …: these count down from
// 2^64 − 1, so no generation reaches them.
namespace run_stream {
// Generation 0's random population (breeding.cpp).
inline constexpr std::uint64_t initialPopulation = ~std::uint64_t{0};
// The final selection's clock seed (final_selection.cpp).
inline constexpr std::uint64_t selectionClocks = ~std::uint64_t{1};
// The sparring partners' random genotypes (sparring.cpp).
inline constexpr std::uint64_t sparringPartners = ~std::uint64_t{2};
// The final selection's random opponents (final_selection.cpp).
inline constexpr std::uint64_t selectionOpponents = ~std::uint64_t{3};
// The refinement's rounds' clocks, children's draws, pool's random
// genotypes and confirmations' clocks (refinement.cpp).
inline constexpr std::uint64_t refineClocks = ~std::uint64_t{4};
inline constexpr std::uint64_t refineChildren = ~std::uint64_t{5};
inline constexpr std::uint64_t refinePoolRandom = ~std::uint64_t{6};
inline constexpr std::uint64_t refineConfirmClocks = ~std::uint64_t{7};

inline constexpr std::array all = {initialPopulation, selectionClocks, sparringPartners,
                                   selectionOpponents, refineClocks, refineChildren,
                                   refinePoolRandom, refineConfirmClocks};
// Generation numbers stay below this (evoball-evolve's --generations is at
// most 10^9), so they never meet a key above.
inline constexpr std::uint64_t generationKeysBelow = std::uint64_t{1} << 32;
}  // namespace run_stream

// Streams of evoball-league under its --clock-seed, beside the matches'
// clock keys (pair << 32) | match, whose pair stays far below 2^32 − 1.
namespace league_stream {
// The clock seconds of the random players: the k-th at
// mix64(mix64(clockSeed, key), k) (league_clocks.hpp).
inline constexpr std::uint64_t randomPlayers = ~std::uint64_t{0};
// Pairs of a league stay below this (it plays at most 2 · 10^7 matches).
inline constexpr std::uint64_t pairsBelow = std::uint64_t{1} << 31;
}  // namespace league_stream

namespace stream_checks {
template <std::size_t n>
constexpr bool allDiffer(const std::array<std::uint64_t, n>& keys) {
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (keys[i] == keys[j]) return false;
    return true;
}
template <std::size_t n>
constexpr bool allAtLeast(const std::array<std::uint64_t, n>& keys, std::uint64_t least) {
    for (const std::uint64_t key : keys)
        if (key < least) return false;
    return true;
}
}  // namespace stream_checks

static_assert(stream_checks::allDiffer(generation_stream::all),
              "two streams of a generation share a key");
static_assert(stream_checks::allDiffer(run_stream::all), "two streams of a run share a key");
static_assert(stream_checks::allAtLeast(run_stream::all, run_stream::generationKeysBelow),
              "a stream of a run shares its key with a generation");
static_assert(league_stream::randomPlayers >> 32 >= league_stream::pairsBelow,
              "the random players' stream shares its key with a league's matches");

}  // namespace evoball
