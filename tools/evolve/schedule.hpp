#pragma once

#include <cstdint>
#include <vector>

#include "tools/common/match_pool.hpp"
#include "tools/evolve/evolution_state.hpp"

// The matches of one generation, chosen before any is played: the players
// are the population (indices 0 to N - 1) followed by the latest champions
// of the hall of fame, newest first (index N + r is the r-th newest).
struct GenerationPlan {
    std::vector<Genotype> players;
    std::vector<evoball::MatchJob> jobs;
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
// the population. Every match has `steps` frames of the run's options.
GenerationPlan planGeneration(const EvolutionState& state);

// Whether individual i plays its k-th match as red.
inline bool playsRed(std::int64_t k) { return k % 2 == 0; }
