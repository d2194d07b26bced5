#include "tools/evolve/generation.hpp"

#include "tools/evolve/breeding.hpp"
#include "tools/evolve/fitness.hpp"
#include "tools/evolve/schedule.hpp"

const GenerationRecord& concludeGeneration(EvolutionState& state,
                                           const std::vector<MatchOutcome>& outcomes) {
    const RunOptions& o = state.options;
    const std::vector<Evaluation> evaluations =
        evaluate(outcomes, o.population, o.matches, o.steps);

    GenerationRecord record;
    record.generation = state.generationsDone();
    const std::size_t champion = championIndex(evaluations);
    record.best = evaluations[champion].fitness;
    record.worst = record.best;
    double sum = 0.0;
    for (const Evaluation& e : evaluations) {
        sum += e.fitness;
        if (e.fitness < record.worst) record.worst = e.fitness;
    }
    record.mean = sum / static_cast<double>(evaluations.size());
    record.goalsFor = evaluations[champion].goalsFor;
    record.goalsAgainst = evaluations[champion].goalsAgainst;

    BreedingRandom random = breedingRandom(generationKey(o.seed, record.generation));
    std::vector<Genotype> next = breed(state.population, evaluations, o.mutation, random);
    state.hallOfFame.push_back(state.population[champion]);
    state.population = std::move(next);
    state.records.push_back(record);
    return state.records.back();
}

const GenerationRecord& runGeneration(EvolutionState& state, evoball::MatchPool& pool) {
    const GenerationPlan plan = planGeneration(state);
    pool.start(plan.players, plan.jobs);
    return concludeGeneration(state, pool.finish(nullptr, 0.0));
}
