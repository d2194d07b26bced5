#pragma once

#include "sim/match_state.hpp"

namespace evoball {

// The viewer's match: a red and then a blue genotype controller read from
// the two fixed genotype paths, kicking off with the process-wide generator
// and the real calendar clock. Red is created first, so a missing red file is
// reported before a missing blue one. A controller whose memory cannot be had
// leaves its side empty (no force).
MatchState fixedPathMatch();

}  // namespace evoball
