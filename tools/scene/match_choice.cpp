/*
 * Turns the user's choice into a playback and the caption words for it. A non-empty trace path
 * wins over the genotype sources and gives a streamed or a fully read replay; otherwise two
 * genotypes are loaded and handed, with their generator and a clock, to a live match. Each failure
 * returns before sides is set and leaves playback null, so a caller can test playback alone.
 */
#include "tools/scene/match_choice.hpp"

#include <filesystem>
#include <utility>
#include <variant>

#include "tools/common/genotype_source.hpp"
#include "tools/scene/trace_reader.hpp"

namespace evoball {

std::string sourceName(const std::string& source, std::uint32_t clockSeconds) {
    if (source == randomGenotypeSource) {
        return std::string(randomGenotypeSource) + " (clock " + std::to_string(clockSeconds) + ")";
    }
    return std::filesystem::path(source).filename().string();
}

ChosenPlayback choosePlayback(const MatchChoice& choice, TraceReading reading, std::string& error) {
    ChosenPlayback chosen;
    if (!choice.tracePath.empty()) {
        if (reading == TraceReading::asPlayed) {
            chosen.playback = std::make_unique<StreamedReplay>(choice.tracePath);
            // A constructor has no return value, so the replay is asked for its problem
            // afterwards. A faulty one is dropped, because a null playback is what tells the
            // caller of the failure.
            if (!chosen.playback->problem().empty()) {
                error = chosen.playback->problem();
                chosen.playback.reset();
                return chosen;
            }
        } else {
            auto read = readTrace(choice.tracePath);
            if (const std::string* problem = std::get_if<std::string>(&read)) {
                error = *problem;
                return chosen;
            }
            chosen.playback =
                std::make_unique<ReplayPlayback>(std::move(std::get<std::vector<TraceRow>>(read)));
        }
        chosen.sides = "replay of " + std::filesystem::path(choice.tracePath).filename().string();
        return chosen;
    }
    // The second that a random genotype draws from is read once, so the
    // caption names exactly the genotype that plays.
    const CalendarClock clock =
        choice.clockSeconds ? CalendarClock::fixed(*choice.clockSeconds) : CalendarClock::real();
    const std::uint32_t drawnAt = clock.seconds();
    // Both loads see this one frozen second, while the live match gets clock itself, which may be
    // the real one.
    const CalendarClock genotypeClock = CalendarClock::fixed(drawnAt);
    auto generator = std::make_unique<Random>();
    // Red is read first, so an unreadable red file is the one reported.
    Genotype redGenotype{}, blueGenotype{};
    if (!evoball::loadGenotype(choice.redSource, redGenotype, *generator, genotypeClock, error) ||
        !evoball::loadGenotype(choice.blueSource, blueGenotype, *generator, genotypeClock, error)) {
        return chosen;
    }
    auto red = std::make_unique<GenotypeController>(redGenotype);
    auto blue = std::make_unique<GenotypeController>(blueGenotype);
    // The generator is handed over only after both loads have used it, so the match carries on
    // from the state they left it in.
    chosen.playback = std::make_unique<LivePlayback>(std::move(generator), std::move(red),
                                                     std::move(blue), clock);
    chosen.sides =
        sourceName(choice.redSource, drawnAt) + " vs " + sourceName(choice.blueSource, drawnAt);
    return chosen;
}

}  // namespace evoball
