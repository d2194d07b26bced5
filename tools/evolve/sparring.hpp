#pragma once

#include <cstdint>
#include <vector>

#include "controller/genotype.hpp"

namespace evoball {

// Fixed opponents that every generation meets now and then, so that the
// population keeps beating plain players while it adapts to its own
// champions: without them champions forget how to score against a player
// that stands still or how to stay out of a random player's way.
//
// Member 0 is the all-zero genotype, which never moves. Members 1 to
// sparringRandomCount are random genotypes whose bits are fair coins of the
// run's generator on their own stream, so they are fixed for a run and
// differ between seeds. Changing either count changes every run's results.
inline constexpr int sparringRandomCount = 3;

std::vector<Genotype> sparringPartners(std::uint64_t seed);

}  // namespace evoball
