#include "tools/evolve/schedule.hpp"

#include <algorithm>

#include "tools/evolve/breeding_random.hpp"

namespace {

// Tags of the independent random streams of a generation.
constexpr std::uint64_t opponentStream = 1;
constexpr std::uint64_t clockStream = 3;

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
    return mix64(seed, static_cast<std::uint64_t>(generation));
}

std::uint32_t matchClockSecond(std::uint64_t key, std::int64_t match) {
    return static_cast<std::uint32_t>(mix64(mix64(key, clockStream), static_cast<std::uint64_t>(match)));
}

GenerationPlan planGeneration(const EvolutionState& state) {
    const std::int64_t n = static_cast<std::int64_t>(state.population.size());
    const std::int64_t m = state.options.matches;
    const std::uint64_t key = generationKey(state.options.seed, state.generationsDone());
    BreedingRandom random(mix64(key, opponentStream));
    const auto& fame = state.hallOfFame;
    const auto& sparring = state.sparring;

    GenerationPlan plan;
    plan.plans.resize(static_cast<std::size_t>(n * m));
    plan.seats.resize(plan.plans.size());
    for (std::int64_t i = 0; i < n; ++i) {
        for (std::int64_t k = 0; k < m; ++k) {
            OpponentSource source = opponentShares[random.below(8)];
            if (fame.empty() && source != OpponentSource::sparring) source = OpponentSource::population;
            const Genotype* opponent = nullptr;
            std::int64_t member = noMember;
            switch (source) {
                case OpponentSource::sparring: {
                    const bool still = random.coin();
                    opponent = still ? &sparring[0]
                                     : &sparring[1 + random.below(sparring.size() - 1)];
                    break;
                }
                case OpponentSource::population: {
                    std::uint64_t j = random.below(static_cast<std::uint64_t>(n - 1));
                    if (j >= static_cast<std::uint64_t>(i)) ++j;
                    opponent = &state.population[j];
                    member = static_cast<std::int64_t>(j);
                    break;
                }
                case OpponentSource::wholeHallOfFame:
                    opponent = &fame[random.below(fame.size())];
                    break;
                case OpponentSource::recentChampions: {
                    const std::size_t choices = std::min(fame.size(), recentChampions);
                    opponent = &fame[fame.size() - 1 - random.below(choices)];
                    break;
                }
            }
            const Genotype* self = &state.population[static_cast<std::size_t>(i)];
            const std::size_t at = static_cast<std::size_t>(i * m + k);
            MatchPlan& p = plan.plans[at];
            MatchSeats& seats = plan.seats[at];
            p.red = playsRed(k) ? self : opponent;
            p.blue = playsRed(k) ? opponent : self;
            seats.red = playsRed(k) ? i : member;
            seats.blue = playsRed(k) ? member : i;
            p.clockSecond = matchClockSecond(key, i * m + k);
        }
    }
    return plan;
}
