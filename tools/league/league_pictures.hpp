#pragma once

#include <cstddef>
#include <cstdint>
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

// Most players a picture shows: ratings.png and scores.png the best ones by
// rating, ciao.png the first ones in the order given, each with a note in
// its title when there are more (the tables list every player). Beyond 400
// a picture shows no more than a blur, gnuplot takes seconds to minutes
// and a gigabyte or more on a matrix (docs/league.md), and ratings.png
// would pass the largest side cairo can draw.
inline constexpr std::size_t mostPicturedPlayers = 400;

// The largest width or height cairo can draw, in pixels: gnuplot fails on
// a larger picture.
inline constexpr int largestPictureSide = 32767;

// ratings.png: 900 wide, 160 + 22 pixels per player shown high (at least
// 360), so the names stay readable: at most 8960 pixels.
constexpr PictureSize ratingsPictureSize(std::size_t players) {
    const std::size_t shown = players < mostPicturedPlayers ? players : mostPicturedPlayers;
    const int height = 160 + 22 * static_cast<int>(shown);
    return {900, height < 360 ? 360 : height};
}

// The frame around a score matrix, in pixels: the names on the left and
// below it (rotated), the title above, the colour scale and its label on
// the right.
inline constexpr int matrixLeft = 150;
inline constexpr int matrixBottom = 130;
inline constexpr int matrixTop = 50;
inline constexpr int matrixRight = 130;

// The side of one cell of a score matrix in pixels: 40 up to 40 players, so
// that a cell holds its score, then smaller down to 12, keeping the matrix
// within about 1600 pixels up to 133 players (4800 at 400 shown).
constexpr int matrixCellPixels(std::size_t players) {
    if (players <= 40) return 40;
    const std::size_t shown = players < mostPicturedPlayers ? players : mostPicturedPlayers;
    const int cell = 1600 / static_cast<int>(shown);
    return cell < 12 ? 12 : cell;
}

// scores.png and ciao.png: the matrix of square cells (matrixCellPixels
// each) of the players shown, framed by the names on the left and below, the
// title above and the colour scale on the right, with no blank beyond them.
constexpr PictureSize matrixPictureSize(std::size_t players) {
    const std::size_t shown = players < mostPicturedPlayers ? players : mostPicturedPlayers;
    const int side = matrixCellPixels(shown) * static_cast<int>(shown);
    return {matrixLeft + side + matrixRight, matrixBottom + side + matrixTop};
}

// So every league's pictures can be drawn, whatever its number of players.
static_assert(ratingsPictureSize(SIZE_MAX).height <= largestPictureSide &&
              matrixPictureSize(SIZE_MAX).width <= largestPictureSide &&
              matrixPictureSize(SIZE_MAX).height <= largestPictureSide);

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
// strategies shown are marked on the diagonal.
std::string ciaoScript(const std::vector<PlayerSource>& players, const LeagueResults& results,
                       const std::vector<DominantStrategy>& dominant);

}  // namespace evoball
