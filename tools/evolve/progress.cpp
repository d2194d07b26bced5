/*
 * Turns the state of a run into short status texts and passes them to a ProgressLine. While
 * generations play, playing() and finished() convert a generation number into matches done since
 * this process started, from which rates() derives the speed and the time left. finished() also
 * stores the best fitness that the live text shows from then on. The selection and refinement
 * reports are built from their records alone and use none of those rates.
 */
#include "tools/evolve/progress.hpp"

#include <string>

namespace evoball {

Progress::Progress(std::FILE* stream, bool terminal, std::int64_t firstGeneration,
                   std::int64_t generationsTotal, std::int64_t matchesPerGeneration)
    : line(stream, terminal),
      firstGeneration(firstGeneration),
      generationsTotal(generationsTotal),
      matchesPerGeneration(matchesPerGeneration),
      start(std::chrono::steady_clock::now()) {}

// Both the matches done and the total count from firstGeneration, so a resumed run isn't credited
// with matches an earlier process played. With 10 generations of 100 matches to play and 250 done
// in 50 s, the rate is 5 per second and 750 / 5 = 150 s are left.
void Progress::rates(std::int64_t matchesDone, double& perSecond, double& secondsLeft) const {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    perSecond = elapsed > 0.0 ? static_cast<double>(matchesDone) / elapsed : 0.0;
    const std::int64_t total = (generationsTotal - firstGeneration) * matchesPerGeneration;
    secondsLeft = perSecond > 0.0 ? static_cast<double>(total - matchesDone) / perSecond : 0.0;
}

std::string Progress::liveText(std::int64_t generation, std::int64_t matchesDone) const {
    double perSecond, secondsLeft;
    rates(matchesDone, perSecond, secondsLeft);
    // Stays a dash until this process has finished a generation, also after a resume.
    char bestText[32] = "-";
    if (haveBest) std::snprintf(bestText, sizeof bestText, "%.3f", best);
    // Rounded to whole seconds before the split, so 65.4 s shows as 1:05 and the seconds never
    // read 60.
    const long long left = static_cast<long long>(secondsLeft + 0.5);
    char text[128];
    // Generations count from 0, so a run of 50 ends at 49/49.
    std::snprintf(text, sizeof text, "generation %lld/%lld  best %s  %.0f matches/s  %lld:%02lld left",
                  static_cast<long long>(generation), static_cast<long long>(generationsTotal - 1),
                  bestText, perSecond, left / 60, left % 60);
    return text;
}

void Progress::playing(std::int64_t generation, std::size_t matchesDone) {
    if (!line.isLive()) return;
    // Takes each earlier generation of this process as fully played and adds the current one's
    // matches.
    const std::int64_t done =
        (generation - firstGeneration) * matchesPerGeneration + static_cast<std::int64_t>(matchesDone);
    line.update(liveText(generation, done));
}

void Progress::finished(const GenerationRecord& r) {
    // Stored before the live text is built, so that text already shows this generation's best.
    haveBest = true;
    best = r.best;
    // The recorded generation is complete, hence the + 1: the first one of this process counts as
    // one whole generation of matches.
    const std::int64_t done = (r.generation + 1 - firstGeneration) * matchesPerGeneration;
    if (line.isLive()) {
        line.update(liveText(r.generation, done));
        return;
    }
    double perSecond, secondsLeft;
    rates(done, perSecond, secondsLeft);
    char text[256];
    std::snprintf(text, sizeof text,
                  "generation %lld/%lld: best %.3f, mean %.3f, worst %.3f, champion %lld:%lld goals, "
                  "%.0f matches/s, %.0f s left",
                  static_cast<long long>(r.generation), static_cast<long long>(generationsTotal - 1),
                  r.best, r.mean, r.worst, static_cast<long long>(r.goalsFor),
                  static_cast<long long>(r.goalsAgainst), perSecond, secondsLeft);
    line.keep(text);
}

void Progress::close() { line.close(); }

void Progress::selected(const FinalSelection& s, bool refining) {
    if (s.candidates.empty()) return;
    const SelectionRecord& c = s.candidates[static_cast<std::size_t>(s.chosen)];
    // A negative elite number marks a candidate that was a generation's champion. The lineage is
    // named only above 0, so a run with lineage 0 alone never mentions it.
    std::string name = c.elite >= 0 ? "elite " + std::to_string(c.elite)
                                    : "the champion of generation " + std::to_string(c.generation);
    if (c.lineage > 0) name += " of lineage " + std::to_string(c.lineage);
    char text[256];
    std::snprintf(text, sizeof text,
                  "%s: %s, of %zu candidates: score %.1f %%, worst %.1f %% over %lld opponents, "
                  "%.1f %% won against the all-zero genotype, at least %.1f %% against each plain "
                  "opponent",
                  refining ? "refinement starts from" : "best.txt", name.c_str(), s.candidates.size(), 100.0 * c.score, 100.0 * c.worst,
                  static_cast<long long>(s.opponents), 100.0 * c.stillWins, 100.0 * c.plainWins);
    line.keep(text);
}

void Progress::refining(const RefineRecord& record, std::int64_t rounds) {
    char text[160];
    // An accepted round shows the child's confirmed score, a rejected one the score of the player
    // it failed to replace. Rounds are stored from 0 and shown from 1.
    std::snprintf(text, sizeof text, "refining: round %lld/%lld, score %.1f %% against the pool",
                  static_cast<long long>(record.round + 1), static_cast<long long>(rounds),
                  100.0 * (record.accepted ? record.childConfirmed : record.playerScore));
    line.update(text);
}

void Progress::refined(const Refinement& r) {
    // Prints nothing when no round was asked for or none was recorded.
    if (r.rounds == 0 || r.records.empty()) return;
    std::int64_t accepted = 0;
    for (const RefineRecord& record : r.records) accepted += record.accepted ? 1 : 0;
    char text[160];
    // The round count is the number of records, so it tells the rounds actually recorded and not
    // the number requested.
    std::snprintf(text, sizeof text, "best.txt: refined over %lld rounds against the pool, %lld changes kept",
                  static_cast<long long>(r.records.size()), static_cast<long long>(accepted));
    line.keep(text);
}

}  // namespace evoball
