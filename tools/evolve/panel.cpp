#include "tools/evolve/panel.hpp"

#include "tools/evolve/breeding_random.hpp"
#include "tools/evolve/panel_players.hpp"

namespace {

// Root of the panel's clocks; any fixed value would do, and changing it
// changes panel.csv.
constexpr std::uint64_t panelClockKey = 0x70616E656C;  // "panel"

}  // namespace

std::uint32_t panelClockSecond(std::int64_t match) {
    return static_cast<std::uint32_t>(mix64(panelClockKey, static_cast<std::uint64_t>(match)));
}

std::vector<PanelMember> builtInPanel() {
    std::vector<PanelMember> panel;
    for (const PanelPlayer& player : panelPlayers) {
        PanelMember member;
        member.name = player.name;
        for (int k = 0; k < genotypeBits && player.bits[k] != '\0'; ++k) {
            member.genotype[k] = player.bits[k] == '1' ? 1 : 0;
        }
        panel.push_back(member);
    }
    return panel;
}

bool isPanelGeneration(std::int64_t g, std::int64_t every, std::int64_t generationsTotal) {
    return g % every == 0 || g == generationsTotal - 1;
}

std::vector<MatchPlan> planPanel(const Genotype& champion, const std::vector<PanelMember>& panel) {
    std::vector<MatchPlan> plans;
    plans.reserve(panel.size() * 2 * panelMatchesPerSide);
    for (const PanelMember& member : panel) {
        for (std::int64_t m = 0; m < panelMatchesPerSide; ++m) {
            const std::uint32_t clock = panelClockSecond(m);
            plans.push_back(MatchPlan{&champion, &member.genotype, clock});
            plans.push_back(MatchPlan{&member.genotype, &champion, clock});
        }
    }
    return plans;
}

PanelRecord panelRecord(std::int64_t generation, std::size_t members,
                        const MatchOutcome* outcomes) {
    PanelRecord record;
    record.generation = generation;
    record.members.resize(members);
    for (MatchTally& tally : record.members) {
        for (std::int64_t m = 0; m < panelMatchesPerSide; ++m) {
            const MatchOutcome& asRed = *outcomes++;
            const MatchOutcome& asBlue = *outcomes++;
            tally.add(asRed.redGoals, asRed.blueGoals);
            tally.add(asBlue.blueGoals, asBlue.redGoals);
        }
    }
    return record;
}

double panelScore(const PanelRecord& record) {
    if (record.members.empty()) return 0.0;
    double sum = 0.0;
    for (const MatchTally& tally : record.members) sum += tally.score();
    return sum / static_cast<double>(record.members.size());
}

double panelWorst(const PanelRecord& record) {
    double worst = 1.0;
    for (const MatchTally& tally : record.members) worst = tally.score() < worst ? tally.score() : worst;
    return record.members.empty() ? 0.0 : worst;
}
