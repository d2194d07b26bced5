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
    return evoball::mix64(seed, static_cast<std::uint64_t>(generation));
}

std::uint32_t matchClockSecond(std::uint64_t key, std::int64_t match) {
    return static_cast<std::uint32_t>(
        evoball::mix64(evoball::mix64(key, clockStream), static_cast<std::uint64_t>(match)));
}

GenerationPlan planGeneration(const EvolutionState& state) {
    const std::int64_t n = static_cast<std::int64_t>(state.population.size());
    const std::int64_t m = state.options.matches;
    const std::uint64_t key = generationKey(state.options.seed, state.generationsDone());
    BreedingRandom random(evoball::mix64(key, opponentStream));
    const auto& fame = state.hallOfFame;
    const std::size_t choices = std::min(fame.size(), recentChampions);

    GenerationPlan plan;
    plan.players = state.population;
    for (std::size_t r = 0; r < choices; ++r) plan.players.push_back(fame[fame.size() - 1 - r]);
    plan.jobs.resize(static_cast<std::size_t>(n * m));
    for (std::int64_t i = 0; i < n; ++i) {
        for (std::int64_t k = 0; k < m; ++k) {
            std::size_t opponent;
            if (!fame.empty() && random.below(4) < fameMatchesInFour) {
                opponent = static_cast<std::size_t>(n) + random.below(choices);
            } else {
                std::uint64_t j = random.below(static_cast<std::uint64_t>(n - 1));
                if (j >= static_cast<std::uint64_t>(i)) ++j;
                opponent = j;
            }
            const auto self = static_cast<std::size_t>(i);
            evoball::MatchJob& job = plan.jobs[static_cast<std::size_t>(i * m + k)];
            job.red = playsRed(k) ? self : opponent;
            job.blue = playsRed(k) ? opponent : self;
            job.clockSecond = matchClockSecond(key, i * m + k);
            job.steps = state.options.steps;
        }
    }
    return plan;
}
