#pragma once

#include <string>
#include <vector>

#include "tools/league/dominance.hpp"
#include "tools/league/league_results.hpp"
#include "tools/league/player_sources.hpp"

namespace evoball {

// The league's pictures as gnuplot scripts. Each script holds its data in a
// datablock and names its output file, so that `gnuplot NAME.gp` in the
// league's folder draws NAME.png again, and a user can restyle it there.

// A picture's size in pixels.
struct PictureSize {
    int width;
    int height;
};

// ratings.png: 900 wide, 160 + 22 pixels per player high (at least 360),
// so the names stay readable at any number of players up to 400 (8960).
PictureSize ratingsPictureSize(std::size_t players);

// scores.png and ciao.png: the matrix of square cells (matrixCellPixels
// each) framed by the names on the left and below, the title above and the
// colour scale on the right, with no blank beyond them.
PictureSize matrixPictureSize(std::size_t players);

// The side of one cell of a score matrix in pixels: 40 up to 40 players, so
// that a cell holds its score, then smaller down to 12, keeping the matrix
// within about 1600 pixels.
int matrixCellPixels(std::size_t players);

// ratings.png: each player's rating with its 95 % interval, in rating order,
// the best at the top.
std::string ratingsScript(const std::vector<PlayerSource>& players,
                          const std::vector<Standing>& table);

// scores.png: the heat map of each row player's score against each column
// player, both in rating order; the diagonal stays empty.
std::string scoresScript(const std::vector<PlayerSource>& players, const LeagueResults& results,
                         const std::vector<Standing>& table);

// ciao.png: in the order given, each later player's (row) score against
// each earlier one (column). When `dominant` is not empty, the dominant
// strategies are marked on the diagonal.
std::string ciaoScript(const std::vector<PlayerSource>& players, const LeagueResults& results,
                       const std::vector<DominantStrategy>& dominant);

}  // namespace evoball
