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
// on a matrix (15 s and 220 MB for 1500 players, 100 s and 1.6 GB for
// 4472), and ratings.png would pass the largest side cairo can draw.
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

// scores.png and ciao.png, square: 240 + 32 pixels per player, at least
// 640 and at most 2416 (68 players); beyond 68 players the cells shrink.
constexpr PictureSize matrixPictureSize(std::size_t players) {
    const int side = 240 + 32 * static_cast<int>(players < 68 ? players : 68);
    return {side < 640 ? 640 : side, side < 640 ? 640 : side};
}

// So every league's pictures can be drawn, whatever its number of players.
static_assert(ratingsPictureSize(SIZE_MAX).height <= largestPictureSide &&
              matrixPictureSize(SIZE_MAX).width <= largestPictureSide);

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
