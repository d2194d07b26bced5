#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controller/genotype.hpp"
#include "tools/evolve/breeding_constants.hpp"
#include "match/match_play.hpp"
#include "match/match_tally.hpp"
#include "tools/evolve/run_options.hpp"

namespace evoball {

// One line of log.csv: a finished generation.
struct GenerationRecord {
    std::int64_t generation = 0;
    // Fitness over the population: the champion's, the median (the mean of
    // the two middle values), the mean, the population standard deviation
    // (divided by the population size) and the lowest.
    double best = 0.0;
    double median = 0.0;
    double mean = 0.0;
    double deviation = 0.0;
    double worst = 0.0;
    std::int64_t goalsFor = 0;      // the champion's goals over its matches
    std::int64_t goalsAgainst = 0;  // the goals it conceded
    // Share of the generation's evolution matches in which no goal fell, in [0, 1].
    double goalless = 0.0;
    // Distinct genotypes among the population that played, 1 to --population.
    std::int64_t distinct = 0;
    // Mean Hamming distance over all pairs of that population, in bits (0 to 570).
    double hamming = 0.0;
    // Matches the run has played up to the end of this generation: its
    // evolution matches and the panel's.
    std::int64_t matchesPlayed = 0;
    // 1 when the champion won every match that counted for it, its extra
    // matches included, 0 when it did not, -1 when unknown (a generation of a version 5 checkpoint).
    // Fitness that saturates shows as a run of 1s: the champion is then
    // told apart by its tie-break alone.
    std::int64_t swept = -1;
    // Members that won every match of their own and every one another
    // member drew them for, before any extra match: from generation 1 on,
    // these play --sweep-matches extra matches. -1 when unknown (a
    // generation of a checkpoint older than version 7).
    std::int64_t sweepers = -1;
    // The extra matches the generation played (sweepers × --sweep-matches
    // from generation 1 on), counted in matchesPlayed too.
    std::int64_t extraMatches = 0;
};

// A member of the fixed panel: the player's name (its file name without
// ".txt") and genotype.
struct PanelMember {
    std::string name;
    Genotype genotype{};
};

// One line of panel.csv: a champion measured against every panel member.
struct PanelRecord {
    std::int64_t generation = 0;        // whose champion played
    std::vector<MatchTally> members;  // one per panel member, in panel order, both sides summed
};

// One line of final-selection.csv: a candidate for best.txt, re-evaluated.
struct SelectionRecord {
    std::int64_t lineage = 0;     // the lineage it comes from
    std::int64_t generation = 0;  // the generation whose champion it is, or -1 for an elite
    std::int64_t elite = -1;      // its place among the final population's elites, or -1
    double score = 0.0;           // mean score over the opponents, in [0, 1]
    double worst = 0.0;           // its lowest score against one opponent
    // Its share of matches won against the all-zero genotype, and its
    // lowest share won against one plain opponent (a sparring partner or a
    // random genotype), in [0, 1].
    double stillWins = 0.0;
    double plainWins = 0.0;
    MatchTally total;             // all its selection matches
};

// The end of a run: the candidates for best.txt and which one was chosen.
struct FinalSelection {
    std::int64_t generations = 0;  // the run length it was made for; 0: not made
    std::vector<SelectionRecord> candidates;
    std::int64_t chosen = 0;        // index into candidates
    std::int64_t opponents = 0;     // opponents each candidate met
    std::int64_t matchesEach = 0;   // matches per candidate, opponent and side
};

// One line of refine.csv: a round of the local search that follows the
// final selection (tools/evolve/refinement.hpp).
struct RefineRecord {
    std::int64_t round = 0;
    // The round's best child: 1 to refineChildren, or 0 when no child beat
    // the player on the round's clocks.
    std::int64_t child = 0;
    // What makes that child: the bits it flips (1 or more), or -(k + 1) when
    // it took rule k from a pool member; 0 with no child.
    std::int64_t change = 0;
    double playerScore = 0.0;  // the player's mean score over the pool on the round's clocks, in [0, 1]
    double childScore = 0.0;   // the best child's, or the player's with no child
    // Over the round's and the confirmation's clocks together, when a child
    // was proposed: both players' mean scores; -1 otherwise.
    double playerConfirmed = -1.0;
    double childConfirmed = -1.0;
    bool accepted = false;  // whether the child took the player's place
};

// The local search of a run, once the final selection is made.
struct Refinement {
    std::int64_t rounds = 0;  // rounds planned; 0: none
    Genotype player{};        // the player the search stands on: best.txt
    std::vector<RefineRecord> records;  // the rounds done, in order
};

// Everything a run needs to go on exactly as if it had never stopped.
struct EvolutionState {
    RunOptions options;
    // The breeding constants the run was begun with: this program's for a
    // new run and for a checkpoint older than version 5, which lacked them.
    // A run resumes only under the same.
    BreedingConstants breeding;
    // The run's length in generations, as last asked for (--generations);
    // a resumed run may extend it.
    std::int64_t generationsTotal = 1;
    // The opponents every panel row is measured against, in panel order.
    std::vector<PanelMember> panel;
    // The population that plays the next generation, numbered
    // records.size(): generation 0's random one, or the one bred from the
    // last finished generation.
    std::vector<Genotype> population;
    // The champion of every finished generation, in order.
    std::vector<Genotype> hallOfFame;
    // The log line of every finished generation, in order.
    std::vector<GenerationRecord> records;
    // The panel rows measured so far, in generation order.
    std::vector<PanelRecord> panelRecords;
    // The final selection, once the run has reached its length.
    FinalSelection selection;
    // The local search from the selection's choice, once the selection is made.
    Refinement refinement;
    // The players --pool added to the refinement's pool, in the order of
    // their names.
    std::vector<PanelMember> pool;
    // The sparring partners of the run's seed (see sparringPartners):
    // derived from the options, never saved.
    std::vector<Genotype> sparring;
    // Lineages 1 to --lineages − 1, each bred like this one from its own
    // seed (see lineages.hpp): their options, population, hall of fame,
    // log and panel rows. Their own selection, refinement, pool and
    // lineages stay empty; this state's selection and refinement are the
    // run's, over every lineage.
    std::vector<EvolutionState> otherLineages;
    // Batch by batch only (planBatch, concludeBatch): the outcomes of the
    // next generation's own matches, once played, while its extra matches
    // wait for a batch of their own. Never saved: a resumed run plays the
    // generation anew.
    std::vector<MatchOutcome> ownOutcomes;

    std::int64_t generationsDone() const { return static_cast<std::int64_t>(records.size()); }
};

}  // namespace evoball
