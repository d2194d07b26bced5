#pragma once

#include <string>
#include <vector>

#include "tools/league/dominance.hpp"
#include "tools/league/league_results.hpp"
#include "tools/league/player_sources.hpp"

namespace evoball {

// The league's text outputs, each built whole so that it is written at once.
// Numbers are printed with fixed decimals, so the same results give the
// same bytes.

// One CSV field: as it is, or in double quotes (quotes doubled) when it
// holds a comma, a quote or a line end.
std::string csvField(const std::string& text);

// matches.csv: a header, then one row per ordered pair in player order, red
// first: red,blue,wins,draws,losses,goals_for,goals_against, counted for red.
std::string matchesCsv(const std::vector<PlayerSource>& players, const LeagueResults& results);

// ratings.csv: the table in rating order,
// rank,name,rating,low,high,score_pct,wins,draws,losses,worst_opponent,worst_score_pct,same_bits_as,
// where same_bits_as names the first player given with this player's bits
// when another player has them too (each is still rated on its own), and
// is empty otherwise.
std::string ratingsCsv(const std::vector<PlayerSource>& players,
                       const std::vector<Standing>& table);

// The same table for people, in aligned columns, for standard output, with
// a note after it for each set of players that have the same bits.
std::string ratingsText(const std::vector<PlayerSource>& players,
                        const std::vector<Standing>& table);

// dominance.csv: one row per dominant strategy in the order found,
// level,name,position,hardest,wins,draws,losses,p_value, where position is
// the player's place in the order given (from 1) and hardest the earlier
// dominant strategy it beat least clearly, with its results against it
// (empty for the first).
std::string dominanceCsv(const std::vector<PlayerSource>& players, const LeagueResults& results,
                         const std::vector<DominantStrategy>& dominant);

}  // namespace evoball
