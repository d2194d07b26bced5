/*
 * Turns a run's options, a generation number and a few counts into the list of matches to play.
 * planMatches draws the opponents and hands out player indices, planGeneration then fills in the
 * genotypes behind those indices, and addExtraMatches can later append matches that use the seats
 * planMatches reserved. Random choices and clocks derive from the generation's key, so the same
 * inputs give the same plan again.
 */
#include "tools/evolve/schedule.hpp"

#include <algorithm>

#include "match/random_streams.hpp"
#include "tools/evolve/breeding_random.hpp"

namespace evoball {

namespace {

// Where each of the eight shares of a generation's matches finds its
// opponent. The latest champions are the strongest opponents the population
// has adapted to and keep it moving; champions from the whole run, the
// sparring partners and other members keep it from forgetting how to beat
// the kinds of play it has left behind. Changing the table changes every
// run's results.
constexpr OpponentSource opponentShares[8] = {
    OpponentSource::sparring,        OpponentSource::population,
    OpponentSource::wholeHallOfFame, OpponentSource::wholeHallOfFame,
    OpponentSource::recentChampions, OpponentSource::recentChampions,
    OpponentSource::recentChampions, OpponentSource::recentChampions,
};
constexpr std::size_t recentChampions = 8;

}  // namespace

std::uint64_t generationKey(std::uint64_t seed, std::int64_t generation) {
    return evoball::mix64(seed, static_cast<std::uint64_t>(generation));
}

// The clock is computed from the match's number and not drawn in sequence, so it does not depend
// on the order in which matches are planned.
std::uint32_t matchClockSecond(std::uint64_t key, std::int64_t match) {
    return static_cast<std::uint32_t>(
        evoball::mix64(evoball::mix64(key, generation_stream::clocks), static_cast<std::uint64_t>(match)));
}

// Mixing in the member before j keeps a member's clocks the same whichever other members play
// extra matches, and in whatever order they are added.
std::uint32_t extraClockSecond(std::uint64_t key, std::int64_t member, std::int64_t j) {
    const std::uint64_t stream = evoball::mix64(key, generation_stream::sweepClocks);
    return static_cast<std::uint32_t>(
        evoball::mix64(evoball::mix64(stream, static_cast<std::uint64_t>(member)), static_cast<std::uint64_t>(j)));
}

// Both fameSize and extras must be at least 1, or turns is 0 and the remainder undefined. With 10
// champions and 4 extras the picks are 10/8, 30/8, 50/8 and 70/8 rounded down: 1, 3, 6 and 8. As
// 2k + 1 stays below 2 · turns, the result stays below fameSize.
std::size_t extraChampion(std::size_t fameSize, std::int64_t j, std::int64_t extras) {
    const std::size_t turns = std::min(fameSize, static_cast<std::size_t>(extras));
    const std::size_t k = static_cast<std::size_t>(j) % turns;
    return ((2 * k + 1) * fameSize) / (2 * turns);
}

bool playsExtras(const RunOptions& options, std::int64_t generation) {
    return options.sweepMatches > 0 && generation >= 1;
}

void addExtraMatches(GenerationPlan& plan, const RunOptions& options, std::int64_t generation,
                     std::int64_t member) {
    const std::uint64_t key = generationKey(options.seed, generation);
    const auto self = static_cast<std::size_t>(member);
    for (std::int64_t j = 0; j < options.sweepMatches; ++j) {
        // extraSeats must not be empty here. With 3 seats and 4 extras, match 3 returns to the
        // first champion, now with the member as blue where match 0 had it as red.
        const std::size_t champion = plan.extraSeats[static_cast<std::size_t>(j) % plan.extraSeats.size()];
        evoball::MatchJob job;
        job.red = playsRed(j) ? self : champion;
        job.blue = playsRed(j) ? champion : self;
        job.clockSecond = extraClockSecond(key, member, j);
        job.steps = options.steps;
        // Jobs and seats grow together, so that a job and its seats keep the same index; the
        // matches already planned keep theirs.
        plan.jobs.push_back(job);
        plan.seats.push_back(playsRed(j) ? MatchSeats{member, noMember} : MatchSeats{noMember, member});
    }
}

GenerationPlan planMatches(const RunOptions& options, std::int64_t generation, std::size_t population,
                           std::size_t fameSize, std::size_t sparringSize) {
    const std::int64_t n = static_cast<std::int64_t>(population);
    const std::int64_t m = options.matches;
    const std::uint64_t key = generationKey(options.seed, generation);
    BreedingRandom random(evoball::mix64(key, generation_stream::opponents));

    GenerationPlan plan;
    // Where each champion and sparring partner sits in the players, once
    // drawn; 0 until then (index 0 is a member, never one of them).
    std::vector<std::size_t> fameSeat(fameSize, 0), sparringSeat(sparringSize, 0);
    // Gives a guest its player index on first use and returns the same index afterwards, so each
    // guest is listed once. With a population of 192 the first guest drawn becomes player 192, the
    // next 193.
    const auto seat = [&](std::vector<std::size_t>& seats, bool champion, std::size_t which) {
        if (seats[which] == 0) {
            seats[which] = population + plan.guests.size();
            plan.guests.push_back(Guest{champion, which});
        }
        return seats[which];
    };
    plan.jobs.resize(static_cast<std::size_t>(n * m));
    plan.seats.resize(plan.jobs.size());
    for (std::int64_t i = 0; i < n; ++i) {
        for (std::int64_t k = 0; k < m; ++k) {
            OpponentSource source = opponentShares[random.below(8)];
            // With no champions yet, a draw from the hall of fame would have nothing to choose
            // from.
            if (fameSize == 0 && source != OpponentSource::sparring) source = OpponentSource::population;
            std::size_t opponent = 0;
            std::int64_t member = noMember;
            switch (source) {
                case OpponentSource::sparring: {
                    const bool still = random.coin();
                    // Partner 0 takes half of these matches and the others share the rest evenly,
                    // so the list needs at least two partners.
                    const std::size_t which = still ? 0 : 1 + random.below(sparringSize - 1);
                    opponent = seat(sparringSeat, false, which);
                    break;
                }
                case OpponentSource::population: {
                    std::uint64_t j = random.below(static_cast<std::uint64_t>(n - 1));
                    // Drawing from n − 1 values and stepping over i keeps a member from meeting
                    // itself and leaves the others equally likely: with n = 4 and i = 1, draws 0,
                    // 1, 2 become 0, 2, 3.
                    if (j >= static_cast<std::uint64_t>(i)) ++j;
                    opponent = static_cast<std::size_t>(j);
                    member = static_cast<std::int64_t>(j);
                    break;
                }
                case OpponentSource::wholeHallOfFame:
                    opponent = seat(fameSeat, true, random.below(fameSize));
                    break;
                case OpponentSource::recentChampions: {
                    // With 20 champions the choice falls on indices 12 to 19; with 3 it falls on 0
                    // to 2.
                    const std::size_t choices = std::min(fameSize, recentChampions);
                    opponent = seat(fameSeat, true, fameSize - 1 - random.below(choices));
                    break;
                }
            }
            const auto self = static_cast<std::size_t>(i);
            // The slot number also keys the clock. With 4 matches each, match 1 of member 2 is
            // slot 9.
            const std::size_t at = static_cast<std::size_t>(i * m + k);
            evoball::MatchJob& job = plan.jobs[at];
            MatchSeats& seats = plan.seats[at];
            job.red = playsRed(k) ? self : opponent;
            job.blue = playsRed(k) ? opponent : self;
            job.clockSecond = matchClockSecond(key, i * m + k);
            job.steps = options.steps;
            seats.red = playsRed(k) ? i : member;
            seats.blue = playsRed(k) ? member : i;
        }
    }
    // Seated after the main loop, so the ordinary opponents' indices do not shift; a champion
    // already drawn there keeps its seat. No random draw is used.
    if (playsExtras(options, generation)) {
        const std::size_t turns = std::min(fameSize, static_cast<std::size_t>(options.sweepMatches));
        for (std::size_t j = 0; j < turns; ++j) {
            plan.extraSeats.push_back(
                seat(fameSeat, true, extraChampion(fameSize, static_cast<std::int64_t>(j), options.sweepMatches)));
        }
    }
    return plan;
}

Genotype guestGenotype(const Guest& guest, const std::vector<Genotype>& hallOfFame,
                       const std::vector<Genotype>& sparring) {
    return guest.champion ? hallOfFame[guest.index] : sparring[guest.index];
}

GenerationPlan planGeneration(const EvolutionState& state) {
    GenerationPlan plan = planMatches(state.options, state.generationsDone(), state.population.size(),
                                      state.hallOfFame.size(), state.sparring.size());
    plan.players = state.population;
    // The guests must follow the population in exactly this order, since the jobs already refer to
    // them by population size plus position in guests.
    for (const Guest& guest : plan.guests) plan.players.push_back(guestGenotype(guest, state.hallOfFame, state.sparring));
    return plan;
}

}  // namespace evoball
