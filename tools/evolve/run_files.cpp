#include "tools/evolve/run_files.hpp"

#include <cstdio>

#include "files/atomic_file.hpp"
#include "tools/evolve/checkpoint.hpp"
#include "tools/evolve/final_selection.hpp"
#include "tools/evolve/panel.hpp"

namespace evoball {

std::string logText(const std::vector<GenerationRecord>& records) {
    std::string text =
        "generation,best,median,mean,sd,worst,goals_for,goals_against,goalless,distinct,hamming,"
        "matches\n";
    char line[512];
    for (const GenerationRecord& r : records) {
        std::snprintf(line, sizeof line, "%lld,%.6f,%.6f,%.6f,%.6f,%.6f,%lld,%lld,%.4f,%lld,%.2f,%lld\n",
                      static_cast<long long>(r.generation), r.best, r.median, r.mean, r.deviation,
                      r.worst, static_cast<long long>(r.goalsFor),
                      static_cast<long long>(r.goalsAgainst), r.goalless,
                      static_cast<long long>(r.distinct), r.hamming,
                      static_cast<long long>(r.matchesPlayed));
        text += line;
    }
    return text;
}

std::string panelText(const std::vector<PanelMember>& panel, const std::vector<PanelRecord>& rows) {
    std::string text = "generation,score,worst";
    for (const PanelMember& member : panel) text += "," + member.name + "," + member.name + "_wdl";
    text += '\n';
    char field[128];
    for (const PanelRecord& row : rows) {
        std::snprintf(field, sizeof field, "%lld,%.1f,%.1f", static_cast<long long>(row.generation),
                      100.0 * panelScore(row), 100.0 * panelWorst(row));
        text += field;
        for (const MatchTally& t : row.members) {
            std::snprintf(field, sizeof field, ",%.1f,%lld-%lld-%lld", 100.0 * t.score(),
                          static_cast<long long>(t.wins), static_cast<long long>(t.draws),
                          static_cast<long long>(t.losses));
            text += field;
        }
        text += '\n';
    }
    return text;
}

std::string selectionText(const FinalSelection& selection) {
    std::string text = "candidate,score,worst,still_wins,plain_wins,wins,draws,losses,chosen\n";
    char line[256];
    for (std::size_t c = 0; c < selection.candidates.size(); ++c) {
        const SelectionRecord& r = selection.candidates[c];
        std::string name = r.elite >= 0 ? "elite-" + std::to_string(r.elite)
                                        : hallOfFameFileName(r.generation);
        if (r.elite < 0) name.resize(name.size() - 4);  // without ".txt"
        std::snprintf(line, sizeof line, "%s,%.2f,%.2f,%.2f,%.2f,%lld,%lld,%lld,%d\n", name.c_str(),
                      100.0 * r.score, 100.0 * r.worst, 100.0 * r.stillWins, 100.0 * r.plainWins, static_cast<long long>(r.total.wins),
                      static_cast<long long>(r.total.draws), static_cast<long long>(r.total.losses),
                      static_cast<std::int64_t>(c) == selection.chosen ? 1 : 0);
        text += line;
    }
    return text;
}

std::string refineText(const Refinement& refinement) {
    std::string text = "round,child,change,player_score,child_score,player_confirmed,child_confirmed,accepted\n";
    char line[256];
    for (const RefineRecord& r : refinement.records) {
        // A confirmation not played is an empty field.
        char confirmed[64] = "";
        if (r.child > 0) {
            std::snprintf(confirmed, sizeof confirmed, "%.2f,%.2f", 100.0 * r.playerConfirmed,
                          100.0 * r.childConfirmed);
        } else {
            std::snprintf(confirmed, sizeof confirmed, ",");
        }
        std::snprintf(line, sizeof line, "%lld,%lld,%lld,%.2f,%.2f,%s,%d\n", static_cast<long long>(r.round),
                      static_cast<long long>(r.child), static_cast<long long>(r.change), 100.0 * r.playerScore,
                      100.0 * r.childScore, confirmed, r.accepted ? 1 : 0);
        text += line;
    }
    return text;
}

std::string hallOfFameFileName(std::int64_t generation) {
    char name[64];
    std::snprintf(name, sizeof name, "generation-%04lld.txt", static_cast<long long>(generation));
    return name;
}

bool writeResults(const std::string& folder, const EvolutionState& state,
                  std::int64_t fromGeneration, std::string& error) {
    const std::string fame = folder + "/" + hallOfFameFolderName + "/";
    for (std::int64_t g = fromGeneration; g < state.generationsDone(); ++g) {
        if (!evoball::writeWholeFile(fame + hallOfFameFileName(g), genotypeText(state.hallOfFame[g]), error)) {
            return false;
        }
    }
    if (state.generationsDone() == 0) return true;
    const std::string at = folder + "/";
    if (!(evoball::writeWholeFile(at + latestFileName, genotypeText(state.hallOfFame.back()), error) &&
          evoball::writeWholeFile(at + logFileName, logText(state.records), error) &&
          evoball::writeWholeFile(at + panelFileName, panelText(state.panel, state.panelRecords), error))) {
        return false;
    }
    if (state.selection.generations != state.generationsDone()) return true;
    const bool refining = state.refinement.rounds > 0;
    const Genotype& best = refining ? state.refinement.player : chosenGenotype(state);
    return evoball::writeWholeFile(at + bestFileName, genotypeText(best), error) &&
           evoball::writeWholeFile(at + selectionFileName, selectionText(state.selection), error) &&
           (!refining || evoball::writeWholeFile(at + refineFileName, refineText(state.refinement), error));
}

bool writeCheckpoint(const std::string& folder, const EvolutionState& state, std::string& error) {
    return evoball::writeWholeFile(folder + "/" + checkpointFileName, checkpointText(state), error);
}

}  // namespace evoball
