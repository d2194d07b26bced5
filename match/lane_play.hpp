#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "controller/genotype.hpp"
#include "match/match_play.hpp"

// The matches of one pair over many clocks, played side by side on the SIMD
// lanes of one core: every lane holds one match, all lanes take the same
// step together, and a lane whose match has ended takes the pair's next
// clock. Each lane performs the very double operations, in the same order,
// that playMatch performs for its match (every live rule's conditions are
// evaluated on every lane and its actions added under the mask of the lanes
// where it fires; no fused multiply-add, nothing regrouped), so every
// outcome is playMatch's, bit for bit.
//
// The code is compiled for several instruction sets (Google Highway) and the
// widest the processor runs is chosen when first called: 8 lanes with
// AVX-512, 4 with AVX2, 2 with SSE4 or SSSE3, 1 with the portable fallback
// (2 where a -march=native build makes it EMU128). The pool leaves lanes
// off where there is only one.
namespace evoball {

// Whether the tools play the matches of one pair on lanes: yes, unless the
// environment variable EVOBALL_LANES is "off" (read once, when first asked).
bool lanesEnabled();

// Lanes of the instruction set in use (1 or more).
std::size_t laneCount();

// One instruction set the lane code was built for and this processor runs:
// its name ("AVX3", "AVX2", "SSE4", "EMU128", ...) and its Highway bit.
struct LaneTarget {
    std::string name;
    std::int64_t bit = 0;
};
// Best first.
std::vector<LaneTarget> laneTargets();
// Makes the lanes use `bit` (one of laneTargets()) from now on, for the
// whole process; 0 returns to the best. For tests and benchmarks.
void useLaneTarget(std::int64_t bit);

// Plays red against blue at every clock second, each match `steps` frames,
// and writes playMatch(red, blue, clockSeconds[i], steps) into outcomes[i]
// (outcomes has as many slots as clockSeconds). Asks stopRequested, when
// set, as playMatchUnlessStopped does, every playedFramesBetweenLooks lane
// steps; returns false as soon as it answers true (the outcomes are then
// incomplete). replayedFrom: a first rally ending on a frame below it is
// replayed (longestReplayedRally, as playMatch does); any other value gives
// the same outcomes, and tests use it to play on through kick-offs.
bool playPairOnLanes(const Genotype& red, const Genotype& blue,
                     std::span<const std::uint32_t> clockSeconds, std::int64_t steps,
                     std::span<MatchOutcome> outcomes,
                     const std::function<bool()>* stopRequested = nullptr,
                     std::int64_t replayedFrom = longestReplayedRally);

}  // namespace evoball
