#include "tools/evolve/overlapped_generations.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "tools/evolve/breeding.hpp"
#include "tools/evolve/fitness.hpp"
#include "tools/evolve/generation.hpp"
#include "tools/evolve/lineages.hpp"
#include "tools/evolve/panel.hpp"
#include "tools/evolve/schedule.hpp"

namespace evoball {

namespace {

// A match's tag: its index in its plan, with the top bit for a panel match,
// the next for a generation of odd number (two are in play at most) and
// the lineage's number from bit lineageShift on.
constexpr std::uint64_t panelTag = 1ull << 63;
constexpr std::uint64_t oddTag = 1ull << 62;
constexpr int lineageShift = 48;
constexpr std::uint64_t indexMask = (1ull << lineageShift) - 1;
static_assert(maximumLineages <= (1 << (62 - lineageShift)));

// A generation whose matches are in play or wait for their players.
struct Flight {
    std::int64_t generation = 0;
    // Every player's place is made at once and never moves, since the
    // stream's matches point into it; a player is in place once placed.
    GenerationPlan plan;
    std::vector<char> placed;
    std::vector<std::vector<std::size_t>> jobsOf;  // per player, the matches it plays
    std::vector<std::uint8_t> missing;             // per match, its sides not yet in place
    std::vector<MatchOutcome> outcomes;            // in plan order
    std::size_t played = 0;
    std::vector<std::vector<std::size_t>> matchesOf;  // per member, in plan order
    std::vector<std::size_t> unplayed;                // per member, its matches still out
    // Per member, whether its own matches are all in and its extra matches,
    // if it won them all, added after the plan's (in the order members come
    // to that point; each member's in their own order). The members that won
    // all their own matches.
    std::vector<char> settled;
    std::int64_t sweepers = 0;
    std::vector<Evaluation> evaluations;  // a member's, once its matches are all in
    // The breeding of the population after this one, drawn once the next
    // generation is planned: the children each member's result decides, and
    // per child the contestants whose results are still out.
    bool drawn = false;
    BreedingDraws draws;
    std::vector<std::vector<std::size_t>> childrenOf;
    std::vector<std::uint8_t> contestantsLeft;
};

struct PanelFlight {
    std::int64_t generation = 0;
    std::vector<Genotype> players;
    std::vector<MatchJob> jobs;
    std::vector<MatchOutcome> outcomes;
    std::size_t played = 0;
};

class Overlap {
public:
    Overlap(EvolutionState& state, std::int64_t lineage, std::int64_t total, MatchStream& stream,
            const GenerationHooks& hooks)
        : state(state), lineage(lineage), total(total), stream(stream), hooks(hooks) {}

    // Puts the first generation's matches and any panel row due in play.
    void begin();
    void record(const MatchStream::Played& played);
    // Ends what its results complete: a generation or a lone panel row.
    // False when nothing could end.
    bool step();
    bool active() const { return current || panel; }
    // The generation in play and its matches played, for progress.
    std::int64_t playing() const { return current ? current->generation : total; }
    std::size_t playedOfCurrent() const { return current ? current->played : 0; }

private:
    EvolutionState& state;
    const std::int64_t lineage;
    const std::int64_t total;
    MatchStream& stream;
    const GenerationHooks& hooks;
    std::unique_ptr<Flight> current, next;
    std::optional<PanelFlight> panel;

    std::unique_ptr<Flight> plan(std::int64_t generation, std::size_t fameSize);
    void place(Flight& f, std::size_t player, const Genotype& genotype);
    void drawBreedingOf(Flight& f);
    // A member of `current` whose matches so far are all in: adds its
    // extra matches when it won all its own, else (or once those are in)
    // evaluates it if the breeding is drawn.
    void settle(Flight& f, std::size_t member);
    void evaluateMember(Flight& f, std::size_t member);
    std::uint64_t tagOf(const Flight& f) const { return (f.generation % 2 != 0 ? oddTag : 0) | lineageTag(); }
    bool mayEnd() const;
    std::uint64_t lineageTag() const { return static_cast<std::uint64_t>(lineage) << lineageShift; }
    void end();
    void startPanelIfDue();
    void endPanel();
    // Starts what may play once `current` is in place: the panel row if
    // due, and the next generation's plan and this one's breeding draws.
    void startPlay();
};

std::unique_ptr<Flight> Overlap::plan(std::int64_t generation, std::size_t fameSize) {
    auto f = std::make_unique<Flight>();
    const std::size_t n = static_cast<std::size_t>(state.options.population);
    f->generation = generation;
    f->plan = planMatches(state.options, generation, n, fameSize, state.sparring.size());
    const std::size_t players = n + f->plan.guests.size();
    const std::size_t jobs = f->plan.jobs.size();
    f->plan.players.resize(players);
    f->placed.assign(players, 0);
    f->jobsOf.resize(players);
    // A match waits for both its sides, once each, even one with the same
    // player on both.
    f->missing.assign(jobs, 2);
    for (std::size_t j = 0; j < jobs; ++j) {
        const MatchJob& job = f->plan.jobs[j];
        f->jobsOf[job.red].push_back(j);
        f->jobsOf[job.blue].push_back(j);
    }
    f->outcomes.resize(jobs);
    f->matchesOf = matchesOfMembers(f->plan.seats, static_cast<std::int64_t>(n));
    f->unplayed.resize(n);
    for (std::size_t m = 0; m < n; ++m) f->unplayed[m] = f->matchesOf[m].size();
    f->settled.assign(n, 0);
    f->evaluations.resize(n);
    // Guests already known: every sparring partner and every champion but
    // the one of the generation still playing.
    for (std::size_t g = 0; g < f->plan.guests.size(); ++g) {
        const Guest& guest = f->plan.guests[g];
        if (guest.champion && guest.index >= state.hallOfFame.size()) continue;
        place(*f, n + g, guestGenotype(guest, state.hallOfFame, state.sparring));
    }
    return f;
}

void Overlap::place(Flight& f, std::size_t player, const Genotype& genotype) {
    if (f.placed[player]) return;
    f.plan.players[player] = genotype;
    f.placed[player] = 1;
    const std::uint64_t tag = tagOf(f);
    for (std::size_t j : f.jobsOf[player]) {
        if (--f.missing[j] != 0) continue;
        const MatchJob& job = f.plan.jobs[j];
        stream.add(f.plan.players, job, tag | j);
    }
}

void Overlap::drawBreedingOf(Flight& f) {
    const std::size_t n = f.evaluations.size();
    BreedingRandom random = breedingRandom(generationKey(state.options.seed, f.generation));
    f.draws = drawBreeding(n, state.options.mutation, random);
    f.drawn = true;
    f.childrenOf.assign(n, {});
    f.contestantsLeft.assign(f.draws.children.size(), 0);
    for (std::size_t c = 0; c < f.draws.children.size(); ++c) {
        const ChildDraws& d = f.draws.children[c];
        std::vector<std::uint32_t> contestants(d.first, d.first + tournamentSize);
        if (d.crossed) contestants.insert(contestants.end(), d.second, d.second + tournamentSize);
        std::sort(contestants.begin(), contestants.end());
        contestants.erase(std::unique(contestants.begin(), contestants.end()), contestants.end());
        for (std::uint32_t m : contestants) f.childrenOf[m].push_back(c);
        f.contestantsLeft[c] = static_cast<std::uint8_t>(contestants.size());
    }
    for (std::size_t m = 0; m < n; ++m) {
        if (f.unplayed[m] == 0) settle(f, m);
    }
}

void Overlap::settle(Flight& f, std::size_t member) {
    if (!f.settled[member]) {
        f.settled[member] = 1;
        const std::vector<std::size_t>& own = f.matchesOf[member];
        const Evaluation e = evoball::evaluateMember(static_cast<std::int64_t>(member), own, f.outcomes,
                                                     f.plan.seats, state.options.steps);
        if (wonAll(e)) {
            ++f.sweepers;
            if (playsExtras(state.options, f.generation)) {
                // Every player of the current generation is in place, so
                // the extras play at once.
                const std::size_t from = f.plan.jobs.size();
                addExtraMatches(f.plan, state.options, f.generation, static_cast<std::int64_t>(member));
                f.missing.resize(f.plan.jobs.size(), 0);
                f.outcomes.resize(f.plan.jobs.size());
                for (std::size_t j = from; j < f.plan.jobs.size(); ++j) {
                    f.matchesOf[member].push_back(j);
                    stream.add(f.plan.players, f.plan.jobs[j], tagOf(f) | j);
                }
                f.unplayed[member] = f.plan.jobs.size() - from;
                return;
            }
        }
    }
    if (f.drawn) evaluateMember(f, member);
}

void Overlap::evaluateMember(Flight& f, std::size_t member) {
    f.evaluations[member] = evoball::evaluateMember(static_cast<std::int64_t>(member), f.matchesOf[member],
                                                    f.outcomes, f.plan.seats, state.options.steps);
    if (!f.drawn) return;
    for (std::size_t c : f.childrenOf[member]) {
        if (--f.contestantsLeft[c] != 0) continue;
        place(*next, eliteCount + c, breedChild(state.population, f.evaluations, f.draws, c));
    }
}

void Overlap::record(const MatchStream::Played& played) {
    const std::size_t index = static_cast<std::size_t>(played.tag & indexMask);
    if ((played.tag & panelTag) != 0) {
        panel->outcomes[index] = played.outcome;
        ++panel->played;
        return;
    }
    const bool odd = (played.tag & oddTag) != 0;
    Flight& f = (current->generation % 2 != 0) == odd ? *current : *next;
    f.outcomes[index] = played.outcome;
    ++f.played;
    for (const std::int64_t member : {f.plan.seats[index].red, f.plan.seats[index].blue}) {
        if (member == noMember) continue;
        const auto m = static_cast<std::size_t>(member);
        // Members of the next generation are settled once it is the
        // current one, and evaluated once its breeding is drawn too.
        if (--f.unplayed[m] == 0 && &f == current.get()) settle(f, m);
    }
}

bool Overlap::mayEnd() const {
    return current && current->played == current->plan.jobs.size() && (!panel || panel->played == panel->jobs.size());
}

void Overlap::startPanelIfDue() {
    if (!panelDue(state, total)) return;
    panel.emplace();
    panel->generation = state.generationsDone() - 1;
    planPanel(state.hallOfFame.back(), state.panel, state.options.steps, panel->players, panel->jobs);
    panel->outcomes.resize(panel->jobs.size());
    for (std::size_t j = 0; j < panel->jobs.size(); ++j) {
        const MatchJob& job = panel->jobs[j];
        stream.add(panel->players, job, panelTag | lineageTag() | j);
    }
}

void Overlap::endPanel() {
    endPanelRow(state, panel->generation, panel->outcomes.data(), panel->jobs.size());
    panel.reset();
}

void Overlap::end() {
    if (panel) endPanel();
    Flight& f = *current;
    if (next) {
        const std::size_t n = f.evaluations.size();
        std::vector<Genotype> population;
        population.reserve(n);
        for (std::size_t e : eliteOrder(f.evaluations)) population.push_back(state.population[e]);
        for (std::size_t c = 0; c < f.draws.children.size(); ++c) {
            const std::size_t member = eliteCount + c;
            if (!next->placed[member]) place(*next, member, breedChild(state.population, f.evaluations, f.draws, c));
            population.push_back(next->plan.players[member]);
        }
        endGeneration(state, f.evaluations, f.outcomes, population, f.sweepers);
        for (std::size_t e = 0; e < eliteCount; ++e) place(*next, e, state.population[e]);
        for (std::size_t g = 0; g < next->plan.guests.size(); ++g) {
            const Guest& guest = next->plan.guests[g];
            if (guest.champion) place(*next, n + g, state.hallOfFame[guest.index]);
        }
    } else {
        concludeGeneration(state, f.plan, f.outcomes);
    }
    current = std::move(next);
    startPlay();
    hooks.ended(lineage, state.records.back());
}

void Overlap::startPlay() {
    startPanelIfDue();
    if (current && current->generation + 1 < total) {
        next = plan(current->generation + 1, state.hallOfFame.size() + 1);
        drawBreedingOf(*current);
    } else if (current) {
        // The run's last generation breeds nothing, but its members that
        // won all their matches so far play their extras.
        for (std::size_t m = 0; m < current->unplayed.size(); ++m) {
            if (current->unplayed[m] == 0) settle(*current, m);
        }
    }
    stream.publish();
}

void Overlap::begin() {
    // A generation left half played batch by batch plays anew.
    state.ownOutcomes.clear();
    const std::int64_t first = state.generationsDone();
    if (first < total) {
        current = plan(first, state.hallOfFame.size());
        for (std::size_t m = 0; m < state.population.size(); ++m) place(*current, m, state.population[m]);
    }
    startPlay();
}

bool Overlap::step() {
    if (mayEnd()) {
        end();
        return true;
    }
    if (!current && panel && panel->played == panel->jobs.size()) {
        endPanel();
        return true;
    }
    return false;
}

// Plays every lineage's generations on the one stream: each lineage's
// matches carry its number in their tags, and each lineage ends its
// generations as its own results come in.
void playLineages(std::vector<std::unique_ptr<Overlap>>& lineages, MatchStream& stream, const GenerationHooks& hooks) {
    for (auto& l : lineages) l->begin();
    const auto period = std::chrono::duration_cast<MatchStream::Clock::duration>(
        std::chrono::duration<double>(hooks.interval));
    auto showAt = MatchStream::Clock::now() + period;
    const auto active = [&] {
        return std::any_of(lineages.begin(), lineages.end(), [](const auto& l) { return l->active(); });
    };
    // This thread sleeps while every worker has a match to play, and takes
    // back what has ended when one runs out: then the children those
    // results complete are bred and their matches handed out.
    MatchStream::Played played;
    while (active()) {
        while (stream.takeBack(played)) lineages[static_cast<std::size_t>((played.tag & ~(panelTag | oddTag)) >> lineageShift)]->record(played);
        stream.publish();
        bool ended = false;
        for (auto& l : lineages) ended = l->step() || ended;
        if (ended) continue;
        if (MatchStream::Clock::now() >= showAt) {
            if (hooks.playing) hooks.playing(lineages[0]->playing(), lineages[0]->playedOfCurrent());
            showAt = MatchStream::Clock::now() + period;
        }
        stream.waitForResults(showAt);
    }
}

}  // namespace

std::size_t overlapCapacity(const EvolutionState& state) {
    const std::size_t generation = static_cast<std::size_t>(
        state.options.population * (state.options.matches + state.options.sweepMatches));
    return static_cast<std::size_t>(lineageCount(state)) *
           (2 * generation + state.panel.size() * 2 * static_cast<std::size_t>(panelMatchesPerSide));
}

void playGenerations(EvolutionState& state, std::int64_t generationsTotal, MatchStream& stream,
                     const GenerationHooks& hooks) {
    std::vector<std::unique_ptr<Overlap>> lineages;
    for (std::int64_t k = 0; k < lineageCount(state); ++k) {
        lineages.push_back(std::make_unique<Overlap>(lineageState(state, k), k, generationsTotal, stream, hooks));
    }
    try {
        playLineages(lineages, stream, hooks);
    } catch (...) {
        stream.stop();
        throw;
    }
}

}  // namespace evoball
