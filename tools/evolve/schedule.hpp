#pragma once

#include <cstdint>
#include <vector>

#include "farm/match_pool.hpp"
#include "tools/evolve/evolution_state.hpp"

namespace evoball {

// Which population members sit on a planned match's two sides: their
// indices, or noMember for a champion or a sparring partner. A match
// between two members counts for both.
inline constexpr std::int64_t noMember = -1;
struct MatchSeats {
    std::int64_t red = noMember;
    std::int64_t blue = noMember;
};

// A generation's matches, chosen before any is played, and who plays in
// each. The players are the population (indices 0 to N − 1), then every
// other genotype the matches need, once each, in the order first drawn.
struct Guest {
    bool champion = false;  // a champion of the hall of fame, else a sparring partner
    std::size_t index = 0;  // which one
};
struct GenerationPlan {
    std::vector<Genotype> players;
    std::vector<Guest> guests;  // who players N, N + 1, ... are
    std::vector<evoball::MatchJob> jobs;
    std::vector<MatchSeats> seats;  // one per job
    // Where the champions of the extra matches sit among the players: the
    // one of extra match j at extraSeats[j mod extraSeats.size()]. Empty
    // when the generation plays no extras (generation 0, --sweep-matches 0).
    std::vector<std::size_t> extraSeats;
};

// The generation's key, from which every random choice of that generation is
// derived: mix64(seed, generation).
std::uint64_t generationKey(std::uint64_t seed, std::int64_t generation);

// The clock second of match m of a generation: the low 32 bits of
// mix64(mix64(generationKey, generation_stream::clocks), m), so every match kicks off
// differently and reproducibly.
std::uint32_t matchClockSecond(std::uint64_t generationKey, std::int64_t match);

// The clock second of extra match j of member i: the low 32 bits of
// mix64(mix64(mix64(generationKey, generation_stream::sweepClocks), i), j).
std::uint32_t extraClockSecond(std::uint64_t generationKey, std::int64_t member, std::int64_t j);

// The hall-of-fame index of the champion that extra match j of `extras`
// meets, in a generation whose hall of fame holds fameSize >= 1 champions:
// with T = min(fameSize, extras) and k = j mod T, champion
// floor((2k + 1) · fameSize / (2T)), so a sweeper meets T champions spread
// evenly over the whole run so far, the oldest first. Spread champions
// rather than the latest ones: against the 8 latest in turn, sixteen
// default runs scored 2 points lower against unseen champions than
// without extra matches (docs/evolution.md, "Sweeps").
std::size_t extraChampion(std::size_t fameSize, std::int64_t j, std::int64_t extras);

// Where an opponent comes from, drawn for each match out of eight equal
// shares (see opponentShares in the definition).
enum class OpponentSource { sparring, population, wholeHallOfFame, recentChampions };

// The matches of the next generation of `state`. Individual i plays matches
// i·M to i·M + M − 1; its k-th match has it as red when k is even, as blue
// when odd. Each opponent is, in eighths: one a sparring partner (half of
// these the all-zero genotype, half a random one); one another member of
// the population; two a champion from the whole hall of fame; four one of
// its 8 latest champions, each uniformly chosen. While the hall of fame is
// empty (generation 0) the champions' shares go to the population. Every
// match has the run's --steps frames. With --sweep-matches, the champions
// the extra matches meet are seated too (extraSeats), after the others.
GenerationPlan planGeneration(const EvolutionState& state);

// The same plan made from the counts alone, with no players yet: generation
// `generation` of a run with these options, a population of `population`, a
// hall of fame of `fameSize` champions and `sparringSize` sparring partners.
// No draw depends on a genotype, so the next generation's matches are known
// while this one plays.
GenerationPlan planMatches(const RunOptions& options, std::int64_t generation, std::size_t population,
                           std::size_t fameSize, std::size_t sparringSize);

// The genotype a guest stands for.
Genotype guestGenotype(const Guest& guest, const std::vector<Genotype>& hallOfFame,
                       const std::vector<Genotype>& sparring);

// Whether generation `generation` of a run with these options plays extra
// matches for its members that win all theirs: not generation 0, which
// has no champions yet.
bool playsExtras(const RunOptions& options, std::int64_t generation);

// Appends member i's --sweep-matches extra matches to the plan of
// generation `generation`, made by planMatches: extra match j against the
// champion extraChampion(fameSize, j, N), i red when j is even, on the clock
// extraClockSecond(generationKey, i, j). They count for the member alone.
void addExtraMatches(GenerationPlan& plan, const RunOptions& options, std::int64_t generation,
                     std::int64_t member);

// Whether individual i plays its k-th match as red.
inline bool playsRed(std::int64_t k) { return k % 2 == 0; }

}  // namespace evoball
