#include "tools/evolve/schedule.hpp"

#include <algorithm>

#include "tools/evolve/breeding_random.hpp"

namespace {

// Tags of the independent random streams of a generation.
constexpr std::uint64_t opponentStream = 1;
constexpr std::uint64_t clockStream = 3;

// Once there is a hall of fame, three matches in four are against one of its
// latest champions: they are the strongest opponents known, and beating them
// is what drives the population on. Champions further back are left out, as
// playing them rewards exploiting long-beaten weaknesses. The fourth match
// is against another member of the population, which keeps the opponents
// varied.
constexpr std::uint64_t fameMatchesInFour = 3;
constexpr std::size_t recentChampions = 8;

}  // namespace

std::uint64_t generationKey(std::uint64_t seed, std::int64_t generation) {
    return mix64(seed, static_cast<std::uint64_t>(generation));
}

std::uint32_t matchClockSecond(std::uint64_t key, std::int64_t match) {
    return static_cast<std::uint32_t>(mix64(mix64(key, clockStream), static_cast<std::uint64_t>(match)));
}

std::vector<MatchPlan> planGeneration(const EvolutionState& state) {
    const std::int64_t n = static_cast<std::int64_t>(state.population.size());
    const std::int64_t m = state.options.matches;
    const std::uint64_t key = generationKey(state.options.seed, state.generationsDone());
    BreedingRandom random(mix64(key, opponentStream));
    const auto& fame = state.hallOfFame;

    std::vector<MatchPlan> plans(static_cast<std::size_t>(n * m));
    for (std::int64_t i = 0; i < n; ++i) {
        for (std::int64_t k = 0; k < m; ++k) {
            const Genotype* opponent;
            if (!fame.empty() && random.below(4) < fameMatchesInFour) {
                const std::size_t choices = std::min(fame.size(), recentChampions);
                opponent = &fame[fame.size() - 1 - random.below(choices)];
            } else {
                std::uint64_t j = random.below(static_cast<std::uint64_t>(n - 1));
                if (j >= static_cast<std::uint64_t>(i)) ++j;
                opponent = &state.population[j];
            }
            const Genotype* self = &state.population[static_cast<std::size_t>(i)];
            MatchPlan& plan = plans[static_cast<std::size_t>(i * m + k)];
            plan.red = playsRed(k) ? self : opponent;
            plan.blue = playsRed(k) ? opponent : self;
            plan.clockSecond = matchClockSecond(key, i * m + k);
        }
    }
    return plans;
}
