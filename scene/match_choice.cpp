/*
 * Turns the choice made on the command line into a playback and its caption. A trace path leads to
 * a replay; otherwise one starting second is settled, the genotypes are loaded at that second, and
 * the generator, controllers and clock are handed to a live playback. A failure returns no
 * playback and leaves its reason in error.
 */
#include "scene/match_choice.hpp"

#include <filesystem>
#include <utility>
#include <variant>

#include "match/genotype_source.hpp"
#include "match/trace_reader.hpp"

namespace evoball {

std::string sourceName(const std::string& source, std::uint32_t clockSeconds) {
    if (source == randomGenotypeSource) {
        return std::string(randomGenotypeSource) + " (clock " + std::to_string(clockSeconds) + ")";
    }
    return std::filesystem::path(source).filename().string();
}

// Empty for a replay and for a fixed clock too, since neither sets tickingFrom.
std::string tickingClockNote(const MatchChoice& choice, const ChosenPlayback& chosen) {
    if (choice.clockFrom || !chosen.tickingFrom) return "";
    const std::string second = std::to_string(*chosen.tickingFrom);
    return "ticking clock from " + second + ": --clock-from " + second + " plays this match again";
}

ChosenPlayback choosePlayback(const MatchChoice& choice, TraceReading reading, std::string& error) {
    ChosenPlayback chosen;
    if (!choice.tracePath.empty()) {
        if (reading == TraceReading::asPlayed) {
            chosen.playback = std::make_unique<StreamedReplay>(choice.tracePath);
            if (!chosen.playback->problem().empty()) {
                // Copied out before the reset below destroys the object that reported it.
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
    // Without a fixed second the clock ticks from the one given or from the
    // real clock's second now, read once: the caption and the second printed
    // name exactly the match that plays.
    const CalendarClock clock =
        choice.clockSeconds ? CalendarClock::fixed(*choice.clockSeconds)
                            : CalendarClock::ticking(choice.clockFrom ? *choice.clockFrom
                                                                      : CalendarClock::real().seconds());
    if (!choice.clockSeconds) chosen.tickingFrom = clock.tickingFrom;
    const std::uint32_t drawnAt = clock.seconds();
    // Loading reads a clock held at the captioned second, even when the match itself gets a
    // ticking one.
    const CalendarClock genotypeClock = CalendarClock::fixed(drawnAt);
    auto generator = std::make_unique<Random>();
    std::unique_ptr<Controller> red, blue;
    if (choice.personSide) {
        // A null result means the source is a genotype; from here on a null controller marks a
        // side still to be loaded.
        red = choice.personSide(choice.redSource);
        blue = choice.personSide(choice.blueSource);
    }
    // Red is read first, so an unreadable red file is the one reported.
    Genotype redGenotype{}, blueGenotype{};
    GenotypeLoader loader(*generator, genotypeClock);
    // A side steered by a person skips loading, and a failure on red stops before blue is tried.
    if ((!red && !loader.load(choice.redSource, redGenotype, error)) ||
        (!blue && !loader.load(choice.blueSource, blueGenotype, error))) {
        return chosen;
    }
    // Two random sides come from one generator, blue's bits after red's.
    const bool bothRandom =
        choice.redSource == randomGenotypeSource && choice.blueSource == randomGenotypeSource;
    // Named before the empty sides get their genotype controllers, because until then a controller
    // that is set means a person.
    const std::string redName = red ? "you" : sourceName(choice.redSource, drawnAt);
    const std::string blueName =
        blue ? "you"
        : bothRandom ? std::string(randomGenotypeSource) + " (clock " + std::to_string(drawnAt) +
                           ", drawn after red)"
                     : sourceName(choice.blueSource, drawnAt);
    if (!red) red = std::make_unique<GenotypeController>(redGenotype);
    if (!blue) blue = std::make_unique<GenotypeController>(blueGenotype);
    // The generator that was lent to the loader goes along, so it enters the match in the state
    // the loading left it in.
    chosen.playback = std::make_unique<LivePlayback>(std::move(generator), std::move(red),
                                                     std::move(blue), clock);
    chosen.sides = redName + " vs " + blueName;
    return chosen;
}

}  // namespace evoball
