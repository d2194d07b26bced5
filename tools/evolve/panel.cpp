/*
 * Supplies the opponents a champion is measured against and turns the matches with them into
 * scores. Members come from built-in tables or from a folder of genotype files. planPanel appends
 * their matches to a batch, and once these are played panelRecord reads the outcomes back purely
 * by position, so both must walk members, matches and sides in the same order. panelScore and
 * panelWorst then reduce a record to single figures.
 */
#include "tools/evolve/panel.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "match/genotype_source.hpp"
#include "match/match_clocks.hpp"
#include "tools/evolve/panel_players.hpp"

namespace evoball {

std::uint32_t panelClockSecond(std::int64_t match) {
    return evoball::tallyClockSecond(panelClockSeed, static_cast<std::uint64_t>(match));
}

namespace {

// Taking the table by reference to an array lets the compiler deduce its length N, so a table can
// grow without a count to update.
template <std::size_t N>
std::vector<PanelMember> membersOf(const PanelPlayer (&players)[N]) {
    std::vector<PanelMember> members;
    for (const PanelPlayer& player : players) {
        PanelMember member;
        member.name = player.name;
        // Stops at the string's end or at genotypeBits, whichever comes first. A shorter string
        // leaves the remaining bits as PanelMember initialises them, and a character other than
        // '1' is read as 0.
        for (int k = 0; k < genotypeBits && player.bits[k] != '\0'; ++k) {
            member.genotype[k] = player.bits[k] == '1' ? 1 : 0;
        }
        members.push_back(member);
    }
    return members;
}

}  // namespace

std::vector<PanelMember> builtInPanel() { return membersOf(panelPlayers); }

std::vector<PanelMember> builtInLeague() { return membersOf(leaguePlayers); }

bool loadPanel(const std::string& folder, std::vector<PanelMember>& panel, std::string& error,
               const std::string& role) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        // The extension must match exactly, so A.TXT is passed over.
        if (entry->path().extension() == ".txt") files.push_back(entry->path());
    }
    // An error ends the loop early, whether from opening the folder or from stepping through it,
    // so a partly read folder is refused and not taken for a smaller panel.
    if (ec) {
        error = "cannot read the " + role + " folder " + folder + ": " + ec.message();
        return false;
    }
    if (files.empty()) {
        error = "the " + role + " folder " + folder + " holds no genotype file (NAME.txt)";
        return false;
    }
    // A directory is listed in no specified order. Sorting fixes the members' order, which
    // samePanel compares and which planPanel and panelRecord follow.
    std::sort(files.begin(), files.end());
    // Failures above leave the caller's panel untouched; a failure below leaves it holding the
    // members loaded before the bad file.
    panel.clear();
    Random unused;
    for (const fs::path& file : files) {
        PanelMember member;
        member.name = file.stem().string();
        if (!isPanelName(member.name)) {
            error = "the " + role + " file name " + file.string() +
                    (role == "panel" ? " cannot name a panel.csv column"
                                     : " holds a comma, a double quote or a control character");
            return false;
        }
        if (!evoball::loadGenotype(file.string(), member.genotype, unused, CalendarClock::fixed(0),
                                   error)) {
            return false;
        }
        panel.push_back(member);
    }
    return true;
}

bool isPanelName(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        // The cast matters where char is signed: bytes of 128 and above, as in UTF-8 letters,
        // would be negative there and be rejected as control characters.
        if (c == ',' || c == '"' || static_cast<unsigned char>(c) < 32 || c == 127) return false;
    }
    return true;
}

bool samePanel(const std::vector<PanelMember>& a, const std::vector<PanelMember>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t m = 0; m < a.size(); ++m) {
        if (a[m].name != b[m].name || a[m].genotype != b[m].genotype) return false;
    }
    return true;
}

// `every` must not be 0. With every = 10 and 25 generations, the panel is played at 0, 10, 20 and
// 24.
bool isPanelGeneration(std::int64_t g, std::int64_t every, std::int64_t generationsTotal) {
    return g % every == 0 || g == generationsTotal - 1;
}

void planPanel(const Genotype& champion, const std::vector<PanelMember>& panel, std::int64_t steps,
               std::vector<Genotype>& players, std::vector<evoball::MatchJob>& jobs) {
    // Jobs name players by index, so the champion's is taken before it is appended; the batch may
    // already hold other players.
    const std::size_t self = players.size();
    players.push_back(champion);
    for (const PanelMember& member : panel) {
        const std::size_t opponent = players.size();
        players.push_back(member.genotype);
        for (std::int64_t m = 0; m < panelMatchesPerSide; ++m) {
            const std::uint32_t clock = panelClockSecond(m);
            jobs.push_back(evoball::MatchJob{self, opponent, clock, steps});
            jobs.push_back(evoball::MatchJob{opponent, self, clock, steps});
        }
    }
}

PanelRecord panelRecord(std::int64_t generation, std::size_t members,
                        const evoball::MatchOutcome* outcomes) {
    PanelRecord record;
    record.generation = generation;
    record.members.resize(members);
    for (MatchTally& tally : record.members) {
        for (std::int64_t m = 0; m < panelMatchesPerSide; ++m) {
            // Each clock yields two outcomes, the champion as red and then as blue. The second is
            // added with blue's goals first, so the tally is always from the champion's side.
            const evoball::MatchOutcome& asRed = *outcomes++;
            const evoball::MatchOutcome& asBlue = *outcomes++;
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
    // Starts from the highest score a member can give, so a lower one replaces it; an empty record
    // returns 0 and not this start value.
    double worst = 1.0;
    for (const MatchTally& tally : record.members) worst = tally.score() < worst ? tally.score() : worst;
    return record.members.empty() ? 0.0 : worst;
}

}  // namespace evoball
