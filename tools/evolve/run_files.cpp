/*
 * Turns the state of a run into the text files of its folder. The text functions build each table
 * as one string from the records, and writeResults and writeLineage write those strings out,
 * lineage 0 in the run folder itself and the others in subfolders. The tables are rebuilt in full
 * on every call, while hall-of-fame files are written only from fromGeneration onwards. Writing
 * stops at the first failure and leaves the files written before it in place.
 */
#include "tools/evolve/run_files.hpp"

#include <cstdio>
#include <filesystem>

#include "files/atomic_file.hpp"
#include "tools/evolve/checkpoint.hpp"
#include "tools/evolve/final_selection.hpp"
#include "tools/evolve/lineages.hpp"
#include "tools/evolve/panel.hpp"
#include "tools/evolve/record_fields.hpp"

namespace evoball {

// Header and rows both loop over recordFields, so columns and values stay in step when a field is
// added; swept_share is computed here and comes last.
std::string logText(const std::vector<GenerationRecord>& records) {
    std::string text;
    for (const RecordField& field : recordFields) text += std::string(field.name) + ",";
    text += "swept_share\n";
    char value[64];
    // The sweeps among the last sweptWindow generations whose sweep is known.
    std::int64_t sweeps = 0, known = 0;
    for (std::size_t g = 0; g < records.size(); ++g) {
        const GenerationRecord& r = records[g];
        if (r.swept >= 0) {
            sweeps += r.swept;
            ++known;
        }
        // The current generation has already been added, so dropping this one leaves exactly
        // sweptWindow generations. With a window of 3, generation 3 drops generation 0 and keeps 1
        // to 3. Unknown sweeps were never added, so they must not be subtracted either.
        if (g >= static_cast<std::size_t>(sweptWindow) && records[g - sweptWindow].swept >= 0) {
            sweeps -= records[g - sweptWindow].swept;
            --known;
        }
        for (const RecordField& field : recordFields) {
            // Doubles are handled first because their minimum may also be negative: a fitness
            // below 0 is a real value and must not be blanked as unknown by the next branch.
            if (field.real != nullptr) {
                std::snprintf(value, sizeof value, field.logFormat, r.*field.real);
            } else if (field.minimum < 0 && r.*field.whole < 0) {
                value[0] = '\0';  // unknown
            } else {
                std::snprintf(value, sizeof value, field.logFormat, static_cast<long long>(r.*field.whole));
            }
            text += value;
            text += ',';
        }
        // The share is blank when this generation's own sweep is unknown, even if the window holds
        // known ones. Otherwise 3 sweeps in 12 known generations print as 0.25.
        if (known > 0 && r.swept >= 0) {
            std::snprintf(value, sizeof value, "%.2f", static_cast<double>(sweeps) / static_cast<double>(known));
            text += value;
        }
        text += '\n';
    }
    return text;
}

// Rows must come in ascending generation order, records must be indexed by generation, and each
// row's members must stand in the order of `panel`, since the column names are taken from there.
std::string panelText(const std::vector<PanelMember>& panel, const std::vector<PanelRecord>& rows,
                      const std::vector<GenerationRecord>& records) {
    std::string text = "generation,score,worst,goalless";
    for (const PanelMember& member : panel) text += "," + member.name + "," + member.name + "_wdl";
    text += '\n';
    char field[128];
    std::int64_t after = -1;  // the previous row's generation
    for (const PanelRecord& row : rows) {
        // The mean goalless share of the generations since the previous row.
        double goalless = 0.0;
        std::int64_t generations = 0;
        // After a row at generation 9, a row at 19 averages generations 10 to 19; the first row
        // starts at 0. The second bound keeps a row beyond the last record from reading past the
        // end.
        for (std::int64_t g = after + 1; g <= row.generation && g < static_cast<std::int64_t>(records.size()); ++g) {
            goalless += records[static_cast<std::size_t>(g)].goalless;
            ++generations;
        }
        after = row.generation;
        // A row that covers no recorded generation shows a goalless share of 0.0 instead of
        // dividing by zero.
        std::snprintf(field, sizeof field, "%lld,%.1f,%.1f,%.1f", static_cast<long long>(row.generation),
                      100.0 * panelScore(row), 100.0 * panelWorst(row),
                      generations == 0 ? 0.0 : 100.0 * goalless / static_cast<double>(generations));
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
        // An elite index of 0 or more names an elite, and a negative one means the candidate came
        // from the hall of fame. Generation 12 of lineage 2 becomes lineage-2/generation-0012, its
        // path in the run folder without the ending.
        std::string name = r.elite >= 0 ? "elite-" + std::to_string(r.elite)
                                        : hallOfFameFileName(r.generation);
        if (r.elite < 0) name.resize(name.size() - 4);  // without ".txt"
        if (r.lineage > 0) name = lineageFolderName(r.lineage) + "/" + name;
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
            // The lone comma separates two empty fields, so the row keeps its eight columns and
            // `accepted` stays in the last.
            std::snprintf(confirmed, sizeof confirmed, ",");
        }
        std::snprintf(line, sizeof line, "%lld,%lld,%lld,%.2f,%.2f,%s,%d\n", static_cast<long long>(r.round),
                      static_cast<long long>(r.child), static_cast<long long>(r.change), 100.0 * r.playerScore,
                      100.0 * r.childScore, confirmed, r.accepted ? 1 : 0);
        text += line;
    }
    return text;
}

// Padding to four digits makes names sort by generation up to 9999; 7 gives generation-0007.txt,
// and longer numbers are not cut. selectionText relies on the ending being four characters long.
std::string hallOfFameFileName(std::int64_t generation) {
    char name[64];
    std::snprintf(name, sizeof name, "generation-%04lld.txt", static_cast<long long>(generation));
    return name;
}

namespace {

// One lineage's files in `at` (its folder and a slash): the hall-of-fame
// files of generations fromGeneration onwards, latest.txt, log.csv and
// panel.csv.
bool writeLineage(const std::string& at, const EvolutionState& l, std::int64_t fromGeneration,
                  std::string& error) {
    const std::string fame = at + hallOfFameFolderName + "/";
    for (std::int64_t g = fromGeneration; g < l.generationsDone(); ++g) {
        if (!evoball::writeWholeFile(fame + hallOfFameFileName(g), genotypeText(l.hallOfFame[g]), error)) {
            return false;
        }
    }
    // With no generations there is no last champion, and back() on an empty hall of fame would be
    // undefined.
    if (l.generationsDone() == 0) return true;
    return evoball::writeWholeFile(at + latestFileName, genotypeText(l.hallOfFame.back()), error) &&
           evoball::writeWholeFile(at + logFileName, logText(l.records), error) &&
           evoball::writeWholeFile(at + panelFileName, panelText(l.panel, l.panelRecords, l.records), error);
}

}  // namespace

std::string lineageFolderName(std::int64_t lineage) { return "lineage-" + std::to_string(lineage); }

// Creates folders for lineages 1 onwards only, not for the run folder or its own hall of fame. A
// true result does not mean that best.txt was written, since the checks further down can end the
// call early.
bool writeResults(const std::string& folder, const EvolutionState& state,
                  std::int64_t fromGeneration, std::string& error) {
    const std::string at = folder + "/";
    if (!writeLineage(at, state, fromGeneration, error)) return false;
    for (std::int64_t k = 1; k < lineageCount(state); ++k) {
        const std::string sub = at + lineageFolderName(k);
        std::error_code ec;
        std::filesystem::create_directories(sub + "/" + hallOfFameFolderName, ec);
        if (ec) {
            error = "cannot create " + sub + "/" + hallOfFameFolderName + ": " + ec.message();
            return false;
        }
        if (!writeLineage(sub + "/", lineageState(state, k), fromGeneration, error)) return false;
    }
    if (state.generationsDone() == 0) return true;
    // A selection made at another generation count no longer fits the run, so best.txt and the
    // selection and refinement tables are left untouched, and this counts as success.
    if (state.selection.generations != state.generationsDone()) return true;
    const bool refining = state.refinement.rounds > 0;
    // With refinement planned, best.txt holds its current player, which changes as rounds accept
    // children. The selection table still marks the candidate that the final selection chose, so
    // the two may differ.
    const Genotype& best = refining ? state.refinement.player : chosenGenotype(state);
    return evoball::writeWholeFile(at + bestFileName, genotypeText(best), error) &&
           evoball::writeWholeFile(at + selectionFileName, selectionText(state.selection), error) &&
           (!refining || evoball::writeWholeFile(at + refineFileName, refineText(state.refinement), error));
}

// Kept apart from writeResults, so the caller decides when the checkpoint is saved relative to the
// result files.
bool writeCheckpoint(const std::string& folder, const EvolutionState& state, std::string& error) {
    return evoball::writeWholeFile(folder + "/" + checkpointFileName, checkpointText(state), error);
}

}  // namespace evoball
