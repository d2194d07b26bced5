#pragma once

#include <cstdint>
#include <vector>

#include "tools/evolve/evolution_state.hpp"

// One match of a generation, chosen before any is played.
struct MatchPlan {
    const Genotype* red = nullptr;
    const Genotype* blue = nullptr;
    std::uint32_t clockSecond = 0;  // the match's fixed clock: its kick-off positions
};

// The generation's key, from which every random choice of that generation is
// derived: mix64(seed, generation).
std::uint64_t generationKey(std::uint64_t seed, std::int64_t generation);

// The clock second of match m of a generation: the low 32 bits of
// mix64(mix64(generationKey, clockStream), m), so every match kicks off
// differently and reproducibly.
std::uint32_t matchClockSecond(std::uint64_t generationKey, std::int64_t match);

// The matches of the next generation of `state`. Individual i plays matches
// i·M to i·M + M − 1; its k-th match has it as red when k is even, as blue
// when odd. Once the hall of fame is not empty, each opponent is with
// probability 3/4 one of its 8 latest champions, uniformly chosen;
// otherwise, and always in generation 0, a uniformly chosen other member of
// the population. The plans point into state's population
// and hall of fame, which must stay unchanged while they are played.
std::vector<MatchPlan> planGeneration(const EvolutionState& state);

// Whether individual i plays its k-th match as red.
inline bool playsRed(std::int64_t k) { return k % 2 == 0; }
