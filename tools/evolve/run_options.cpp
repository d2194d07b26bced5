/*
 * Checks a run's options against their bounds and compares two sets of options, answering in both
 * cases with the text of the first problem found, or an empty string when there is none. The
 * integer ranges are tested first, because the limit on population times matches divides by a
 * value they have bounded by then. Nothing is stored or changed.
 */
#include "tools/evolve/run_options.hpp"

#include "match/number_reader.hpp"

namespace evoball {

namespace {

// "--name must be from low to high, not value", or "" when value is in range.
std::string outOfRange(const char* name, std::int64_t value, std::int64_t low, std::int64_t high) {
    if (value >= low && value <= high) return "";
    return std::string(name) + " must be from " + std::to_string(low) + " to " +
           std::to_string(high) + ", not " + std::to_string(value);
}

}  // namespace

std::string invalidOption(const RunOptions& o) {
    // The texts for these options are all built before the loop looks at them; the order of the
    // list decides which is reported when several are out of range.
    for (const std::string& problem :
         {outOfRange("--population", o.population, 4, maximumPopulation),
          outOfRange("--matches", o.matches, 1, maximumMatches),
          outOfRange("--steps", o.steps, 1, maximumSteps),
          outOfRange("--panel-every", o.panelEvery, 1, maximumGenerations),
          outOfRange("--lineages", o.lineages, 1, maximumLineages),
          outOfRange("--sweep-matches", o.sweepMatches, 0, maximumSweepMatches)}) {
        if (!problem.empty()) return problem;
    }
    // Matches is at least 1 here because the loop above has passed, so the division is defined.
    // With 30 matches the quotient is 33333: that population gives 999990 matches and passes,
    // while 33334 would give 1000020 and is refused.
    if (o.population > maximumMatchesPerGeneration / o.matches) {
        return "--population times --matches must be at most " +
               std::to_string(maximumMatchesPerGeneration);
    }
    // The range test is negated so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(o.mutation >= 0.0 && o.mutation <= 1.0)) {
        return "--mutation must be a probability from 0 to 1, not " + evoball::realText(o.mutation);
    }
    if (!(o.refineShare >= 0.0 && o.refineShare <= maximumRefineShare)) {
        return "--refine-share must be from 0 to " + evoball::realText(maximumRefineShare) + ", not " +
               evoball::realText(o.refineShare);
    }
    return "";
}

// An option whose flag in given is false is skipped even when a and b differ in it, so the result
// covers only what the caller marked.
std::string optionDifference(const RunOptions& a, const RunOptions& b, const OptionsGiven& given) {
    const auto differ = [](const char* name, const std::string& x, const std::string& y) {
        return std::string(name) + " " + x + ", not " + y;
    };
    if (given.population && a.population != b.population) {
        return differ("--population", std::to_string(a.population), std::to_string(b.population));
    }
    if (given.matches && a.matches != b.matches) {
        return differ("--matches", std::to_string(a.matches), std::to_string(b.matches));
    }
    if (given.steps && a.steps != b.steps) return differ("--steps", std::to_string(a.steps), std::to_string(b.steps));
    if (given.mutation && a.mutation != b.mutation) {
        return differ("--mutation", evoball::realText(a.mutation), evoball::realText(b.mutation));
    }
    if (given.seed && a.seed != b.seed) return differ("--seed", std::to_string(a.seed), std::to_string(b.seed));
    if (given.panelEvery && a.panelEvery != b.panelEvery) {
        return differ("--panel-every", std::to_string(a.panelEvery), std::to_string(b.panelEvery));
    }
    if (given.refineShare && a.refineShare != b.refineShare) {
        return differ("--refine-share", evoball::realText(a.refineShare), evoball::realText(b.refineShare));
    }
    if (given.lineages && a.lineages != b.lineages) {
        return differ("--lineages", std::to_string(a.lineages), std::to_string(b.lineages));
    }
    if (given.sweepMatches && a.sweepMatches != b.sweepMatches) {
        return differ("--sweep-matches", std::to_string(a.sweepMatches), std::to_string(b.sweepMatches));
    }
    return "";
}

}  // namespace evoball
