#pragma once

#include <cstdint>
#include <string>

namespace evoball {

// --sweep-matches unless the command line says otherwise.
inline constexpr std::int64_t defaultSweepMatches = 0;

// The options that decide what a run computes. Two runs with the same
// options produce the same files; --generations and --jobs are not among
// them, since a run may be extended and the work is split reproducibly.
struct RunOptions {
    // Individuals per generation, at least 4: for the same matches a larger
    // population for fewer generations bred stronger players
    // (docs/evolution.md, "What the changes measured"). A run costs as much
    // more as the population grows. Changing it changes every run's results.
    std::int64_t population = 192;
    std::int64_t matches = 4;      // matches per individual per generation, half as red
    std::int64_t steps = 3000;     // frames per match
    // Probability of flipping each bit of a bred genotype: about two bits a
    // genotype, stronger against players never met than one and than three
    // (docs/evolution.md, "What the changes measured"). Changing it changes
    // every run's results.
    double mutation = 2.0 / 570.0;
    std::uint64_t seed = 1;         // root of every random choice of the run
    std::int64_t panelEvery = 50;   // generations between panel rows, at least 1
    // The refinement's matches as a share of the matches of the run's
    // generations (of every lineage), 0 to maximumRefineShare; 0 skips the
    // refinement and best.txt is the final selection's choice. With two
    // lineages, 0.5 plays as many refinement matches as a share of 1 did
    // with one. Changing it changes best.txt.
    double refineShare = 0.5;
    // Lineages bred side by side, 1 to maximumLineages: each its own
    // population and hall of fame, bred from its own seed (lineage 0 from the
    // run's, so one lineage breeds as a run without lineages did). They meet
    // only in the final selection and the refinement, which measure the
    // players of every lineage against the champions of all. A run costs as
    // much more as it has lineages; two beat one and four of half the
    // population (docs/evolution.md, "Lineages and the broad pool"). Changing
    // it changes best.txt.
    std::int64_t lineages = 2;
    // Extra matches, 0 to maximumSweepMatches, for every member of a
    // generation after the first that won all the matches that counted for
    // it: they tell apart the players that fitness over four or five
    // matches leaves level (docs/evolution.md, "Sweeps"). 0 plays none.
    // Changing it changes every run's results.
    std::int64_t sweepMatches = defaultSweepMatches;
};

// Bounds on the options, chosen so that every count the run derives from
// them fits in 64 bits with room to spare: matches per generation
// (population × matches, at most 10^6), the run's matches (× generations,
// at most 10^15) and its final selection's; a match's frames and goals
// (steps, below 2^31). Runs anywhere near these would take years.
inline constexpr std::int64_t maximumPopulation = 100000;
inline constexpr std::int64_t maximumMatches = 10000;
inline constexpr std::int64_t maximumMatchesPerGeneration = 1000000;
inline constexpr std::int64_t maximumSteps = 1000000000;
inline constexpr std::int64_t maximumGenerations = 1000000000;
inline constexpr double maximumRefineShare = 100.0;
inline constexpr std::int64_t maximumLineages = 64;
inline constexpr std::int64_t maximumSweepMatches = 64;

// Why these options cannot make a run ("--population must be at least 4,
// not 3"), or an empty string when they can.
std::string invalidOption(const RunOptions& options);

// Which run options were given on the command line.
struct OptionsGiven {
    bool population = true, matches = true, steps = true, mutation = true, seed = true,
         panelEvery = true, refineShare = true, lineages = true, sweepMatches = true;
};

// The first of the given run options in which a and b differ, as
// "--population 96, not 8" (a's value first), or an empty string when they
// agree. Reals are compared by value, so -0 and 0 agree.
std::string optionDifference(const RunOptions& a, const RunOptions& b,
                             const OptionsGiven& given = OptionsGiven{});

}  // namespace evoball
