/*
 * Turns the source arguments of a league into a list of players, each with a name to show and an
 * identity to compare. expandSources walks the arguments, makes files into players through
 * fileSource, drops a file whose identity was already seen, and runs uniqueNames once the list is
 * complete. Identity is a resolved path and decides sameness here and in findPlayer; names are
 * only made distinct afterwards. markSameBits is a separate later step, since it needs the
 * genotypes, at the same indexes as the players.
 */
#include "tools/league/player_sources.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

namespace evoball {

namespace fs = std::filesystem;

namespace {

const std::string genotypeEnding = ".txt";

bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// weakly_canonical resolves links in the part of the path that exists and only tidies the rest, so
// a missing file still gets an identity. If that fails, the absolute path is tidied as text,
// without following links.
std::string identityOf(const std::string& path) {
    std::error_code failed;
    const fs::path canonical = fs::weakly_canonical(fs::path(path), failed);
    return failed ? fs::absolute(fs::path(path)).lexically_normal().string() : canonical.string();
}

// The files of a folder that end in ".txt" (regular files or links to
// them), in byte order of their names.
bool listFolder(const std::string& folder, std::vector<std::string>& names, std::string& error) {
    std::error_code failed;
    fs::directory_iterator entries(folder, failed);
    for (; !failed && entries != fs::directory_iterator(); entries.increment(failed)) {
        const std::string name = entries->path().filename().string();
        // Kept apart from failed, so an entry whose type cannot be read is passed over without
        // ending the listing.
        std::error_code typeFailed;
        if (endsWith(name, genotypeEnding) && name.size() > genotypeEnding.size() &&
            fs::is_regular_file(entries->path(), typeFailed))
            names.push_back(name);
    }
    // An increment that fails ends the loop as the end of the folder does, so the two are told
    // apart only here.
    if (failed) {
        error = "cannot read folder '" + folder + "': " + failed.message();
        return false;
    }
    // A directory is iterated in no specified order; sorting makes the choice of every K-th file
    // repeatable.
    std::sort(names.begin(), names.end());
    return true;
}

}  // namespace

PlayerSource fileSource(const std::string& path) {
    PlayerSource player;
    player.source = path;
    std::string name = fs::path(path).filename().string();
    if (endsWith(name, genotypeEnding) && name.size() > genotypeEnding.size())
        name.resize(name.size() - genotypeEnding.size());
    // The file name is empty for a path ending in a slash, so the path itself is shown.
    player.name = name.empty() ? path : name;
    player.identity = identityOf(path);
    return player;
}

bool expandSources(const std::vector<std::string>& sources, std::uint64_t every,
                   std::vector<PlayerSource>& players, std::string& error) {
    std::set<std::string> seen;
    std::uint64_t randoms = 0;
    const auto addFile = [&](const std::string& path) {
        PlayerSource player = fileSource(path);
        if (seen.insert(player.identity).second) players.push_back(player);
    };
    for (const std::string& source : sources) {
        if (source == "random") {
            PlayerSource player;
            player.source = source;
            // The index is taken before counting up and the name after it: the first random has
            // index 0 and name "random-1". Its identity stays empty, which keeps it out of every
            // comparison of files.
            player.randomIndex = randoms++;
            player.name = "random-" + std::to_string(randoms);
            players.push_back(player);
            continue;
        }
        std::error_code failed;
        // A path that does not exist is no directory either, so it goes on as a file.
        if (!fs::is_directory(source, failed)) {
            addFile(source);
            continue;
        }
        std::vector<std::string> names;
        if (!listFolder(source, names, error)) return false;
        const fs::path folder(source);
        // every must be at least 1, or k would never move. With every = 3 and seven names, indexes
        // 0, 3 and 6 are taken, counted before repeated files are dropped.
        for (std::size_t k = 0; k < names.size(); k += every) addFile((folder / names[k]).string());
    }
    uniqueNames(players);
    return true;
}

void uniqueNames(std::vector<PlayerSource>& players) {
    // A path is taken once per player: two files are never given by the
    // same path, but a path can be another player's name, so the names are
    // counted again after every round of renaming.
    std::vector<bool> byPath(players.size(), false);
    for (bool renamed = true; renamed;) {
        renamed = false;
        std::map<std::string, std::size_t> uses;
        for (const PlayerSource& p : players) ++uses[p.name];
        for (std::size_t i = 0; i < players.size(); ++i) {
            PlayerSource& p = players[i];
            if (uses[p.name] < 2 || p.identity.empty() || byPath[i]) continue;
            byPath[i] = true;
            renamed = renamed || p.name != p.source;
            p.name = p.source;
        }
    }
    // taken holds the names of later players too, so a suffixed name cannot collide with one
    // further down the list. If "random-1 (2)" is already somebody's name, the search goes on to
    // "random-1 (3)".
    std::set<std::string> taken;
    for (const PlayerSource& p : players) taken.insert(p.name);
    std::set<std::string> named;
    for (PlayerSource& p : players) {
        if (named.insert(p.name).second) continue;
        std::string name;
        for (std::size_t k = 2; taken.count(name = p.name + " (" + std::to_string(k) + ")"); ++k) {
        }
        p.name = name;
        taken.insert(name);
        named.insert(name);
    }
}

void markSameBits(std::vector<PlayerSource>& players, const std::vector<Genotype>& table) {
    std::map<Genotype, std::size_t> first;  // each genotype's first player
    std::map<std::size_t, std::size_t> holders;  // players of each first player's genotype
    for (std::size_t i = 0; i < players.size(); ++i) {
        // emplace leaves an existing entry alone, so f is the first index with this genotype. For
        // genotypes A, B, A the holders are 2 at index 0 and 1 at index 1: players 0 and 2 get 0,
        // and player 1 is reset to noPlayer below.
        const std::size_t f = first.emplace(table[i], i).first->second;
        ++holders[f];
        players[i].sameBitsAs = f;
    }
    for (PlayerSource& p : players)
        if (holders[p.sameBitsAs] < 2) p.sameBitsAs = noPlayer;
}

std::size_t findPlayer(const std::vector<PlayerSource>& players, const std::string& path) {
    const std::string identity = identityOf(path);
    for (std::size_t i = 0; i < players.size(); ++i)
        if (!players[i].identity.empty() && players[i].identity == identity) return i;
    return players.size();
}

}  // namespace evoball
