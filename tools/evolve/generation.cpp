/*
 * Plans the batches of matches that carry a run forward and folds their outcomes back into the
 * state. Each lineage's batch is planned on its own, merged into one job list, and after play cut
 * apart again in the same order. A non-empty ownOutcomes marks a generation halfway through: its
 * own matches are played and its extras are planned next. A batch must be concluded on the state
 * it was planned from, before another is planned, because concluding plans and breeds from that
 * same state.
 */
#include "tools/evolve/generation.hpp"

#include "tools/evolve/breeding.hpp"
#include "tools/evolve/fitness.hpp"
#include "tools/evolve/lineages.hpp"
#include "tools/evolve/panel.hpp"
#include "tools/evolve/population_stats.hpp"

namespace evoball {

bool panelDue(const EvolutionState& state, std::int64_t generationsTotal) {
    // The latest finished generation, or −1 before the first has ended. Comparing it with the last
    // row alone is enough, since rows are appended in generation order.
    const std::int64_t g = state.generationsDone() - 1;
    if (g < 0 || state.panel.empty()) return false;
    if (!isPanelGeneration(g, state.options.panelEvery, generationsTotal)) return false;
    return state.panelRecords.empty() || state.panelRecords.back().generation != g;
}

Batch planBatch(const EvolutionState& state, std::int64_t generationsTotal) {
    Batch batch;
    if (state.generationsDone() < generationsTotal) {
        batch.plan = planGeneration(state);
        if (!state.ownOutcomes.empty()) {
            // The second batch: only the extras, on the same players.
            GenerationPlan& plan = batch.plan;
            const std::size_t own = plan.jobs.size();
            const RunOptions& o = state.options;
            for (const std::int64_t member : sweepersOf(state.ownOutcomes, plan.seats, own, o.population, o.steps)) {
                addExtraMatches(plan, o, state.generationsDone(), member);
            }
            const auto first = static_cast<std::ptrdiff_t>(own);
            // The own matches were needed to line the seats up with the held outcomes; they are
            // already played, so only the extras stay. With 500 own matches and 12 extras, jobs 0
            // to 499 go. The players are kept whole because the jobs refer to them by index.
            plan.jobs.erase(plan.jobs.begin(), plan.jobs.begin() + first);
            plan.seats.erase(plan.seats.begin(), plan.seats.begin() + first);
            batch.extras = true;
        }
        // Taken before the panel's jobs are appended: concludeBatch splits the outcomes at this
        // count.
        batch.generationJobs = batch.plan.jobs.size();
    }
    // In an extras batch the row is not due again, since concluding the first batch has already
    // recorded it.
    if (panelDue(state, generationsTotal)) {
        batch.panelGeneration = state.generationsDone() - 1;
        planPanel(state.hallOfFame.back(), state.panel, state.options.steps, batch.plan.players,
                  batch.plan.jobs);
    }
    return batch;
}

LineageBatches planLineageBatches(const EvolutionState& state, std::int64_t generationsTotal) {
    LineageBatches all;
    for (std::int64_t k = 0; k < lineageCount(state); ++k) {
        Batch batch = planBatch(lineageState(state, k), generationsTotal);
        // Job indices count from the lineage's own first player and must be shifted into the
        // merged list: after 100 players of lineage 0, player 3 of lineage 1 becomes 103. The
        // batch itself keeps its unshifted jobs.
        const std::size_t offset = all.players.size();
        all.players.insert(all.players.end(), batch.plan.players.begin(), batch.plan.players.end());
        for (evoball::MatchJob job : batch.plan.jobs) {
            job.red += offset;
            job.blue += offset;
            all.jobs.push_back(job);
        }
        // A finished lineage adds its empty batch too, so position k stands for lineage k when the
        // batches are concluded.
        all.batches.push_back(std::move(batch));
    }
    return all;
}

const GenerationRecord* concludeLineageBatches(EvolutionState& state, const LineageBatches& batches,
                                               const std::vector<MatchOutcome>& outcomes) {
    const GenerationRecord* first = nullptr;
    auto from = outcomes.begin();
    for (std::size_t k = 0; k < batches.batches.size(); ++k) {
        const Batch& batch = batches.batches[k];
        // Each slice is as long as the lineage's own job list, panel jobs included, so the
        // outcomes must cover the merged jobs completely and in their order.
        const auto to = from + static_cast<std::ptrdiff_t>(batch.plan.jobs.size());
        const GenerationRecord* record =
            concludeBatch(lineageState(state, static_cast<std::int64_t>(k)), batch, std::vector<MatchOutcome>(from, to));
        if (k == 0) first = record;
        from = to;
    }
    return first;
}

void endPanelRow(EvolutionState& state, std::int64_t generation, const MatchOutcome* outcomes,
                 std::size_t matches) {
    state.panelRecords.push_back(panelRecord(generation, state.panel.size(), outcomes));
    // The next generation's record starts from this total, so matches added here carry on into the
    // later ones.
    state.records.back().matchesPlayed += static_cast<std::int64_t>(matches);
}

const GenerationRecord* concludeBatch(EvolutionState& state, const Batch& batch,
                                      const std::vector<MatchOutcome>& outcomes) {
    const std::size_t generationMatches = batch.generationJobs;
    // Comes first because endPanelRow adds to the latest record, which must still be the
    // champion's own; ending the generation below appends a new one.
    if (batch.panelGeneration >= 0) {
        endPanelRow(state, batch.panelGeneration, outcomes.data() + generationMatches,
                    outcomes.size() - generationMatches);
    }
    // Once the run has reached its length a batch holds at most a panel row, and there is no
    // generation to end.
    if (generationMatches == 0) return nullptr;
    std::vector<MatchOutcome> played(outcomes.begin(),
                                     outcomes.begin() + static_cast<std::ptrdiff_t>(generationMatches));
    const RunOptions& o = state.options;
    if (batch.extras) {
        // The extras batch carries only its own jobs and seats, so the generation is planned again
        // and the extras go behind it, matching the held outcomes followed by the ones just
        // played.
        GenerationPlan plan = planGeneration(state);
        plan.jobs.insert(plan.jobs.end(), batch.plan.jobs.begin(), batch.plan.jobs.end());
        plan.seats.insert(plan.seats.end(), batch.plan.seats.begin(), batch.plan.seats.end());
        std::vector<MatchOutcome> all = std::move(state.ownOutcomes);
        // Emptied before the generation ends, or planBatch would take the following generation for
        // one still waiting for its extras.
        state.ownOutcomes.clear();
        all.insert(all.end(), played.begin(), played.end());
        return &concludeGeneration(state, plan, all);
    }
    // If no member won all its matches, the generation ends in this one batch. Otherwise the
    // outcomes kept here make the next planBatch plan the extras.
    if (playsExtras(o, state.generationsDone()) &&
        !sweepersOf(played, batch.plan.seats, generationMatches, o.population, o.steps).empty()) {
        state.ownOutcomes = std::move(played);
        return nullptr;
    }
    return &concludeGeneration(state, batch.plan, played);
}

const GenerationRecord& concludeGeneration(EvolutionState& state, const GenerationPlan& plan,
                                           const std::vector<MatchOutcome>& outcomes) {
    const RunOptions& o = state.options;
    const std::vector<Evaluation> evaluations =
        evaluate(outcomes, plan.seats, o.population, o.steps);
    // Keyed by the seed and the generation number rather than carried over from the last
    // generation, so breeding does not depend on earlier draws.
    BreedingRandom random = breedingRandom(generationKey(o.seed, state.generationsDone()));
    std::vector<Genotype> next = breed(state.population, evaluations, o.mutation, random);
    // 100 members with 5 matches each make 500 own outcomes; those behind them are extras and do
    // not count towards a sweep.
    const std::size_t own = static_cast<std::size_t>(o.population * o.matches);
    const auto sweepers = static_cast<std::int64_t>(sweepersOf(outcomes, plan.seats, own, o.population, o.steps).size());
    return endGeneration(state, evaluations, outcomes, std::move(next), sweepers);
}

const GenerationRecord& endGeneration(EvolutionState& state, const std::vector<Evaluation>& evaluations,
                                      const std::vector<MatchOutcome>& outcomes, std::vector<Genotype> next,
                                      std::int64_t sweepers) {
    GenerationRecord record;
    record.generation = state.generationsDone();
    const std::size_t champion = championIndex(evaluations);
    record.best = evaluations[champion].fitness;
    std::vector<double> fitness;
    fitness.reserve(evaluations.size());
    for (const Evaluation& e : evaluations) fitness.push_back(e.fitness);
    record.worst = record.best;
    for (double f : fitness) record.worst = f < record.worst ? f : record.worst;
    const FitnessSpread spread = fitnessSpread(fitness);
    record.median = spread.median;
    record.mean = spread.mean;
    record.deviation = spread.deviation;
    record.goalsFor = evaluations[champion].goalsFor;
    record.goalsAgainst = evaluations[champion].goalsAgainst;
    record.swept = wonAll(evaluations[champion]) ? 1 : 0;
    record.sweepers = sweepers;
    const RunOptions& o = state.options;
    record.extraMatches = static_cast<std::int64_t>(outcomes.size()) - o.population * o.matches;
    std::int64_t goalless = 0;
    for (const MatchOutcome& m : outcomes) goalless += m.redGoals == 0 && m.blueGoals == 0;
    record.goalless = static_cast<double>(goalless) / static_cast<double>(outcomes.size());
    // Measured on the members that just played, not on their offspring, which replace them below.
    const Diversity d = diversity(state.population);
    record.distinct = d.distinct;
    record.hamming = d.hamming;
    const std::int64_t before = state.records.empty() ? 0 : state.records.back().matchesPlayed;
    record.matchesPlayed = before + static_cast<std::int64_t>(outcomes.size());

    // The champion's index refers to the population that played, so its genotype must be copied
    // out before the next population moves in.
    state.hallOfFame.push_back(state.population[champion]);
    state.population = std::move(next);
    state.records.push_back(record);
    return state.records.back();
}

void fitToLength(EvolutionState& state, std::int64_t generationsTotal) {
    if (state.selection.generations != generationsTotal) {
        state.selection = FinalSelection{};
        state.refinement = Refinement{};
    }
    auto& rows = state.panelRecords;
    // Rows are dropped from the back until one falls on a panel generation of the new length; the
    // rows before it are kept.
    while (!rows.empty() && !isPanelGeneration(rows.back().generation, state.options.panelEvery,
                                               generationsTotal)) {
        // Undoes what endPanelRow added: with 10 panel members and 6 matches per side, 10 × 2 × 6
        // = 120 matches are taken back.
        const std::int64_t matches = static_cast<std::int64_t>(rows.back().members.size()) * 2 * panelMatchesPerSide;
        state.records[static_cast<std::size_t>(rows.back().generation)].matchesPlayed -= matches;
        rows.pop_back();
    }
}

}  // namespace evoball
