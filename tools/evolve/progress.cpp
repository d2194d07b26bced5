#include "tools/evolve/progress.hpp"

#include <string>

namespace evoball {

namespace {

// Wide enough to cover the longest live line, so a shorter one blanks it out.
constexpr int liveLineWidth = 78;

}  // namespace

Progress::Progress(std::FILE* stream, bool terminal, std::int64_t firstGeneration,
                   std::int64_t generationsTotal, std::int64_t matchesPerGeneration)
    : stream(stream),
      terminal(terminal),
      firstGeneration(firstGeneration),
      generationsTotal(generationsTotal),
      matchesPerGeneration(matchesPerGeneration),
      start(std::chrono::steady_clock::now()) {}

void Progress::rates(std::int64_t matchesDone, double& perSecond, double& secondsLeft) const {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    perSecond = elapsed > 0.0 ? static_cast<double>(matchesDone) / elapsed : 0.0;
    const std::int64_t total = (generationsTotal - firstGeneration) * matchesPerGeneration;
    secondsLeft = perSecond > 0.0 ? static_cast<double>(total - matchesDone) / perSecond : 0.0;
}

void Progress::showLive(std::int64_t generation, std::int64_t matchesDone) {
    double perSecond, secondsLeft;
    rates(matchesDone, perSecond, secondsLeft);
    char bestText[32] = "-";
    if (haveBest) std::snprintf(bestText, sizeof bestText, "%.3f", best);
    const long long left = static_cast<long long>(secondsLeft + 0.5);
    char line[128];
    std::snprintf(line, sizeof line, "generation %lld/%lld  best %s  %.0f matches/s  %lld:%02lld left",
                  static_cast<long long>(generation + 1), static_cast<long long>(generationsTotal),
                  bestText, perSecond, left / 60, left % 60);
    std::fprintf(stream, "\r%-*s", liveLineWidth, line);
    std::fflush(stream);
    liveLineShown = true;
}

void Progress::playing(std::int64_t generation, std::size_t matchesDone) {
    if (!terminal) return;
    showLive(generation,
             (generation - firstGeneration) * matchesPerGeneration + static_cast<std::int64_t>(matchesDone));
}

void Progress::finished(const GenerationRecord& r) {
    haveBest = true;
    best = r.best;
    const std::int64_t done = (r.generation + 1 - firstGeneration) * matchesPerGeneration;
    if (terminal) {
        showLive(r.generation, done);
        return;
    }
    double perSecond, secondsLeft;
    rates(done, perSecond, secondsLeft);
    std::fprintf(stream,
                 "generation %lld/%lld: best %.3f, mean %.3f, worst %.3f, champion %lld:%lld goals, "
                 "%.0f matches/s, %.0f s left\n",
                 static_cast<long long>(r.generation + 1), static_cast<long long>(generationsTotal),
                 r.best, r.mean, r.worst, static_cast<long long>(r.goalsFor),
                 static_cast<long long>(r.goalsAgainst), perSecond, secondsLeft);
    std::fflush(stream);
}

void Progress::close() {
    if (liveLineShown) std::fputc('\n', stream);
    std::fflush(stream);
}

void Progress::selected(const FinalSelection& s) {
    if (s.candidates.empty()) return;
    const SelectionRecord& c = s.candidates[static_cast<std::size_t>(s.chosen)];
    const std::string name = c.elite >= 0 ? "elite " + std::to_string(c.elite)
                                          : "the champion of generation " + std::to_string(c.generation);
    std::fprintf(stream,
                 "best.txt: %s, of %zu candidates: score %.1f %%, worst %.1f %% over %lld opponents\n",
                 name.c_str(), s.candidates.size(), 100.0 * c.score, 100.0 * c.worst,
                 static_cast<long long>(s.opponents));
    std::fflush(stream);
}

}  // namespace evoball
