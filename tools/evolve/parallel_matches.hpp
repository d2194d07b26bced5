#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "tools/evolve/match_play.hpp"
#include "tools/evolve/schedule.hpp"

// Plays every plan on `jobs` worker threads (at most one per plan) and
// returns the outcomes in plan order. Workers take the next unplayed plan
// from a shared counter and write only their own outcome slots, so the
// result is the same for any number of jobs. While they play, the calling
// thread calls onProgress(matchesDone) about every `interval` seconds (if
// onProgress is set).
std::vector<MatchOutcome> playAll(const std::vector<MatchPlan>& plans, std::int64_t steps,
                                  int jobs, const std::function<void(std::size_t)>& onProgress,
                                  double interval);
