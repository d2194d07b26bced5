#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/evolve/evolution_state.hpp"
#include "tools/evolve/match_play.hpp"
#include "tools/evolve/schedule.hpp"

// Matches a champion plays against each panel member on each side. With six
// members a row is 240 matches, which measures a score to within about
// ±3 percentage points (one standard error) and costs about 2 % of a
// default run. Changing it changes panel.csv.
inline constexpr std::int64_t panelMatchesPerSide = 20;

// The clock second of panel match m against any member: the low 32 bits of
// mix64(panelClockKey, m). The panel's clocks are its own, fixed for every
// run and seed, so rows of different runs are measured alike and the
// evolution never trains on the positions it is measured on.
std::uint32_t panelClockSecond(std::int64_t match);

// The panel built into the tool: the players of genotypes/panel/.
std::vector<PanelMember> builtInPanel();

// Whether generation g's champion plays the panel: every `every`-th
// generation from 0, and the run's last.
bool isPanelGeneration(std::int64_t g, std::int64_t every, std::int64_t generationsTotal);

// The panel matches of one champion: for each member in order, match m
// (m = 0 to panelMatchesPerSide − 1) with the champion as red, then the
// same clock with it as blue. They point into champion and panel.
std::vector<MatchPlan> planPanel(const Genotype& champion, const std::vector<PanelMember>& panel);

// The row those matches give, from their outcomes in plan order.
PanelRecord panelRecord(std::int64_t generation, std::size_t members,
                        const MatchOutcome* outcomes);

// The champion's overall score (the mean of its scores against the members)
// and its worst score against one member, both in [0, 1].
double panelScore(const PanelRecord& record);
double panelWorst(const PanelRecord& record);
