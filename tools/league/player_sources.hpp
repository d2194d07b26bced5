#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "controller/genotype.hpp"

namespace evoball {

// A player index that stands for none.
inline constexpr std::size_t noPlayer = SIZE_MAX;

// One player of a league, before its genotype is read.
struct PlayerSource {
    // Shown in the tables and pictures, unique among the players (see
    // uniqueNames): the file's name without ".txt", "random-K" for the K-th
    // "random" (from 1), or the path as given.
    std::string name;
    std::string source;  // the path as given (folder/file for a folder's file), or "random"
    std::uint64_t randomIndex = 0;  // for "random": which one, from 0
    // The file after following links and "." and "..": two sources are the
    // same player when these are equal. Empty for "random".
    std::string identity;
    // Once the genotypes are read (markSameBits): when another player has
    // exactly this player's bits, the first player given with those bits
    // (maybe this one); noPlayer when no other player has them. Such
    // players stay separate players, each with its own rating.
    std::size_t sameBitsAs = noPlayer;
};

// The players that SOURCE arguments stand for, in order: a genotype file;
// the keyword "random", a new player each time; or a folder, standing for
// its files whose names end in ".txt", in byte order of their names, of
// which every `every`-th is taken (the 1st, the (every + 1)-th, …). A file
// named twice (by any path: the same file after following links) is one
// player, at its first place. On failure (a source that does not exist, a
// folder that cannot be listed) returns false with error naming it. A
// file that does not exist is kept: reading its genotype reports it.
bool expandSources(const std::vector<std::string>& sources, std::uint64_t every,
                   std::vector<PlayerSource>& players, std::string& error);

// The player that the file `path` is, or players.size() if none is.
std::size_t findPlayer(const std::vector<PlayerSource>& players, const std::string& path);

// The source of a file named on its own (not through a folder), with its
// name and identity set; the name is made unique by uniqueNames.
PlayerSource fileSource(const std::string& path);

// Makes the players' names unique: every file player whose name another
// player also has is named by its path as given instead (a random player
// keeps "random-K"), again until no path shares a name with another player;
// a name that is still shared (a file given as "random-1" beside the first
// random) gets " (2)", " (3)", ... at its later players, each a name no
// player has.
void uniqueNames(std::vector<PlayerSource>& players);

// Sets every player's sameBitsAs from its genotype, table[i] being
// players[i]'s.
void markSameBits(std::vector<PlayerSource>& players, const std::vector<Genotype>& table);

}  // namespace evoball
