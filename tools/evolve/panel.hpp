#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "farm/match_pool.hpp"
#include "tools/evolve/evolution_state.hpp"

namespace evoball {

// Matches a champion plays against each panel member on each side: enough
// that the rows rank a run's champions, which after the first few hundred
// generations lie within a few points of each other, as a larger tally
// does; fewer ranked them visibly worse (docs/evolution.md, "The panel's
// size and the selection's clocks"). More costs the run more. Changing it
// changes panel.csv.
inline constexpr std::int64_t panelMatchesPerSide = 80;

// Root of the panel's clocks: match m against any member has evoball-tally's
// clock for m with this --clock-seed, so `evoball-tally --clock-seed
// 482670962028 --matches 80` plays a row's matches again. The panel's clocks
// are its own, fixed for every run and seed, so rows of different runs are
// measured alike and the evolution never trains on the positions it is
// measured on. Changing it changes panel.csv.
inline constexpr std::uint64_t panelClockSeed = 0x70616E656C;  // "panel"

std::uint32_t panelClockSecond(std::int64_t match);

// The panel built into the tool: the players of genotypes/panel/.
std::vector<PanelMember> builtInPanel();

// The league built into the tool: the players of genotypes/league/,
// champions of earlier runs with four and eight times a default run's
// compute. A new run meets them in its final selection and refinement, as
// the first players of its pool, unless --no-league leaves them out.
std::vector<PanelMember> builtInLeague();

// The panel of a folder: every NAME.txt in it, in the order of their names.
// False with the reason when the folder cannot be read, holds no such file,
// a file cannot be read, or a name would break panel.csv (a comma, a quote
// or a control character). `role` names the folder in the reason: "panel",
// or "pool" for the players of --pool, which are read the same way.
bool loadPanel(const std::string& folder, std::vector<PanelMember>& panel, std::string& error,
               const std::string& role = "panel");

// Whether a member's name can head its panel.csv columns as it is: not
// empty, and without a comma, a double quote or a control character.
bool isPanelName(std::string_view name);

// Whether two panels hold the same players under the same names, in order.
bool samePanel(const std::vector<PanelMember>& a, const std::vector<PanelMember>& b);

// Whether generation g's champion plays the panel: every `every`-th
// generation from 0, and the run's last.
bool isPanelGeneration(std::int64_t g, std::int64_t every, std::int64_t generationsTotal);

// Appends the panel matches of one champion to a batch: the champion and
// the members to its players, then for each member in order, match m
// (m = 0 to panelMatchesPerSide − 1) with the champion as red, then the
// same clock with it as blue, each of `steps` frames.
void planPanel(const Genotype& champion, const std::vector<PanelMember>& panel, std::int64_t steps,
               std::vector<Genotype>& players, std::vector<evoball::MatchJob>& jobs);

// The row those matches give, from their outcomes in plan order.
PanelRecord panelRecord(std::int64_t generation, std::size_t members,
                        const evoball::MatchOutcome* outcomes);

// The champion's overall score (the mean of its scores against the members)
// and its worst score against one member, both in [0, 1].
double panelScore(const PanelRecord& record);
double panelWorst(const PanelRecord& record);

}  // namespace evoball
