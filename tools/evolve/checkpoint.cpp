#include "tools/evolve/checkpoint.hpp"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "match/number_reader.hpp"
#include "tools/evolve/lineages.hpp"
#include "tools/evolve/panel.hpp"
#include "tools/evolve/record_fields.hpp"

namespace evoball {

namespace {

constexpr const char* headerPrefix = "evoball-evolve checkpoint ";

// A genotype is written as hexadecimal digits, digit i holding bits 4i to
// 4i + 3 with bit 4i + j worth 2^j: 143 digits, the last holding two bits.
constexpr int packedDigits = (genotypeBits + 3) / 4;
constexpr char hexDigits[] = "0123456789abcdef";
constexpr const char* checksumKey = "checksum ";
// The checksum line: the key, 16 hexadecimal digits and a newline.
constexpr std::size_t checksumLineSize = 9 + 16 + 1;

// Fewest bytes a line of each repeated kind takes, for checking a count
// against the text's size before allocating for it.
constexpr std::size_t genotypeLineBytes = packedDigits + 10;  // "champion " or longer key
constexpr std::size_t recordLineBytes = 7 + 23;               // "record " and 12 fields
constexpr std::size_t panelMemberBytes = 6;                   // ",w,d,l" per member at least
constexpr std::size_t candidateLineBytes = 10 + 13;           // "candidate " and 7 fields

std::uint64_t fnv1a(const char* data, std::size_t size) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

std::string checksumText(const char* data, std::size_t size) {
    char checksum[32];
    std::snprintf(checksum, sizeof checksum, "%016" PRIx64, fnv1a(data, size));
    return checksum;
}

void appendPacked(std::string& text, const Genotype& genotype) {
    char digits[packedDigits];
    const std::uint8_t* bit = genotype.data();
    for (int d = 0; d < genotypeBits / 4; ++d, bit += 4) {
        digits[d] = hexDigits[(bit[0] & 1) | (bit[1] & 1) << 1 | (bit[2] & 1) << 2 | (bit[3] & 1) << 3];
    }
    int last = 0;
    for (int j = 0; j < genotypeBits % 4; ++j) last |= (bit[j] & 1) << j;
    digits[packedDigits - 1] = hexDigits[last];
    text.append(digits, packedDigits);
}

// The shortest decimal that reads back to the same double.
void appendExact(std::string& text, double value) {
    char digits[32];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, end.ptr);
}

// Appends ",value" for each value.
void appendFields(std::string& text, std::initializer_list<std::int64_t> values) {
    for (std::int64_t v : values) {
        text += ',';
        text += std::to_string(v);
    }
}

// Splits text into lines, each without its newline; the text must end with one.
class LineReader {
public:
    explicit LineReader(const std::string& text) : text(text) {}

    // The next line, or false at the end or when the last line has no newline.
    bool next(std::string& line) {
        if (position >= text.size()) return false;
        const std::size_t end = text.find('\n', position);
        if (end == std::string::npos) return false;
        line.assign(text, position, end - position);
        position = end + 1;
        return true;
    }
    std::size_t offset() const { return position; }

private:
    const std::string& text;
    std::size_t position = 0;
};

// Why the text holds a byte no checkpoint holds, a control character other
// than the newline, or "" when it holds none. Line endings of carriage
// return and newline are named as such: a file-transfer or editor setting
// made them.
std::string controlCharacterProblem(const std::string& text) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            return "its lines end with a carriage return and a newline (CR LF), not with a newline "
                   "alone, from line " + std::to_string(line) + " on";
        } else if (c < 32 || c == 127) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02x", c);
            return "line " + std::to_string(line) + " holds the control character " + code;
        }
    }
    return "";
}

// Largest count a checkpoint line may hold (goals, matches, wins): far
// beyond any run's, and small enough that sums and doubles of counts stay
// exact in 64 bits and in doubles.
constexpr std::int64_t largestCount = largestRecordCount;

// Reads the numbers of a line with the command line's own readers
// (readWholeNumber, readSignedWholeNumber and readReal: plain decimal, no blank, sign, base prefix
// or hexadecimal) and keeps the first problem, naming the field:
// "goals_for '-1' is not a whole number from 0 to ...". Once a field has
// failed the later ones are left alone.
class FieldReading {
public:
    void whole(std::string_view text, const std::string& field, std::int64_t minimum, std::int64_t maximum,
               std::int64_t& value) {
        if (!ok()) return;
        if (maximum < minimum) {
            fail(field, "'" + shortened(text) + "' is out of place: no value is allowed here");
            return;
        }
        const NumberRead<std::uint64_t> read = readWholeNumber(
            shortened(text), static_cast<std::uint64_t>(minimum), static_cast<std::uint64_t>(maximum));
        if (read.value) {
            value = static_cast<std::int64_t>(*read.value);
        } else {
            fail(field, read.problem);
        }
    }
    void whole(std::string_view text, const std::string& field, std::uint64_t& value) {
        if (!ok()) return;
        const NumberRead<std::uint64_t> read = readWholeNumber(shortened(text), 0, UINT64_MAX);
        if (read.value) {
            value = *read.value;
        } else {
            fail(field, read.problem);
        }
    }
    // A whole number from minimum (below 0) to maximum (0 or more).
    void signedWhole(std::string_view text, const std::string& field, std::int64_t minimum,
                     std::int64_t maximum, std::int64_t& value) {
        if (!ok()) return;
        const NumberRead<std::int64_t> read = readSignedWholeNumber(shortened(text), minimum, maximum);
        if (read.value) {
            value = *read.value;
        } else {
            fail(field, read.problem);
        }
    }
    // -1 (none) or a whole number from 0 to maximum.
    void placeOrNone(std::string_view text, const std::string& field, std::int64_t maximum, std::int64_t& value) {
        if (ok() && text == "-1") {
            value = -1;
        } else {
            whole(text, field, 0, maximum, value);
        }
    }
    void real(std::string_view text, const std::string& field, double minimum, double maximum, double& value) {
        if (!ok()) return;
        const NumberRead<double> read = readReal(shortened(text), minimum, maximum);
        if (read.value) {
            value = *read.value;
        } else {
            fail(field, read.problem);
        }
    }
    // Any finite double.
    void real(std::string_view text, const std::string& field, double& value) {
        real(text, field, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(), value);
    }
    // Wins, draws and losses, named after their owner ("" for none).
    void tally(const std::string* fields, const std::string& owner, MatchTally& t) {
        const std::string prefix = owner.empty() ? "" : owner + " ";
        whole(fields[0], prefix + "wins", 0, largestCount, t.wins);
        whole(fields[1], prefix + "draws", 0, largestCount, t.draws);
        whole(fields[2], prefix + "losses", 0, largestCount, t.losses);
    }

    bool ok() const { return problem.empty(); }
    // The first problem, or "" when every field read.
    std::string problem;

private:
    // No number written is longer than this (the longest double is 24
    // characters); a longer field is cut here and marked so, so that it is
    // still refused and the message quoting it stays short.
    static constexpr std::size_t longestField = 40;
    static std::string shortened(std::string_view text) {
        if (text.size() <= longestField) return std::string(text);
        return std::string(text.substr(0, longestField)) + "...";
    }

    void fail(const std::string& field, const std::string& why) {
        problem = field.empty() ? why : field + " " + why;
    }
};

bool parsePacked(const std::string& text, Genotype& genotype) {
    if (text.size() != packedDigits) return false;
    for (int d = 0; d < packedDigits; ++d) {
        const char c = text[static_cast<std::size_t>(d)];
        const char* digit = std::strchr(hexDigits, c);
        if (c == '\0' || digit == nullptr) return false;
        const int value = static_cast<int>(digit - hexDigits);
        for (int j = 0; j < 4; ++j) {
            const int k = 4 * d + j;
            const int bit = (value >> j) & 1;
            if (k >= genotypeBits) {
                if (bit) return false;  // beyond the genotype's last bit
                continue;
            }
            genotype[k] = static_cast<std::uint8_t>(bit);
        }
    }
    return true;
}

// Reads "key value" into value; false when the line has another key.
bool keyed(const std::string& line, const char* key, std::string& value) {
    const std::size_t n = std::strlen(key);
    if (line.size() <= n + 1 || line.compare(0, n, key) != 0 || line[n] != ' ') return false;
    value.assign(line, n + 1, std::string::npos);
    return true;
}

// The comma-separated fields of a line, exactly `count` of them.
bool splitFields(const std::string& text, std::size_t count, std::vector<std::string>& fields) {
    fields.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ',') continue;
        if (fields.size() == count) return false;
        fields.emplace_back(text, start, i - start);
        start = i + 1;
    }
    return fields.size() == count;
}

// Each reader of a line's fields returns "" when they read, or what is wrong.

// The fields are named after log.csv's columns (recordFields).
std::string recordProblem(const std::string& text, int version, std::int64_t population, GenerationRecord& r) {
    std::vector<std::string> f;
    const std::size_t fields = recordFieldsIn(version);
    if (!splitFields(text, fields, f)) return "it does not hold " + std::to_string(fields) + " fields";
    FieldReading read;
    r = GenerationRecord{};
    std::size_t at = 0;
    for (const RecordField& field : recordFields) {
        if (version < field.since) continue;
        const std::string& value = f[at++];
        if (field.real != nullptr) {
            read.real(value, field.name, field.minimum, field.maximum, r.*field.real);
            continue;
        }
        const auto maximum = field.maximum == upToPopulation ? population : static_cast<std::int64_t>(field.maximum);
        if (field.minimum < 0) {
            read.placeOrNone(value, field.name, maximum, r.*field.whole);
        } else {
            read.whole(value, field.name, static_cast<std::int64_t>(field.minimum), maximum, r.*field.whole);
        }
    }
    return read.problem;
}

std::string panelRowProblem(const std::string& text, const std::vector<PanelMember>& panel,
                            std::int64_t done, PanelRecord& row) {
    const std::size_t members = panel.size();
    std::vector<std::string> f;
    if (!splitFields(text, 1 + 3 * members, f)) {
        return "it does not hold " + std::to_string(1 + 3 * members) + " fields";
    }
    FieldReading read;
    read.whole(f[0], "generation", 0, done - 1, row.generation);
    row.members.assign(members, MatchTally{});
    for (std::size_t m = 0; m < members; ++m) {
        read.tally(&f[1 + 3 * m], panel[m].name, row.members[m]);
    }
    return read.problem;
}

// A version 3 candidate line lacks the still and plain wins. The fields
// are named after final-selection.csv's columns.
std::string candidateProblem(const std::string& text, int version, std::int64_t done,
                             std::int64_t population, std::int64_t lineages, SelectionRecord& c) {
    std::vector<std::string> all;
    const std::size_t wins = version >= 4 ? 2 : 0;
    const std::size_t lineage = version >= 6 ? 1 : 0;
    const std::size_t count = 7 + wins + lineage;
    if (!splitFields(text, count, all)) return "it does not hold " + std::to_string(count) + " fields";
    FieldReading read;
    c.lineage = 0;
    if (lineage != 0) read.whole(all[0], "lineage", 0, lineages - 1, c.lineage);
    const std::string* f = all.data() + lineage;
    read.placeOrNone(f[0], "generation", done - 1, c.generation);
    read.placeOrNone(f[1], "elite", population - 1, c.elite);
    read.real(f[2], "score", 0.0, 1.0, c.score);
    read.real(f[3], "worst", 0.0, 1.0, c.worst);
    if (wins != 0) {
        read.real(f[4], "still_wins", 0.0, 1.0, c.stillWins);
        read.real(f[5], "plain_wins", 0.0, 1.0, c.plainWins);
    }
    read.tally(&f[4 + wins], "", c.total);
    if (read.ok() && (c.generation < 0) == (c.elite < 0)) {
        return "it must name either a generation or an elite, with -1 for the other";
    }
    return read.problem;
}

// Whether count lines of at least lineBytes bytes each fit in the text.
bool fits(std::int64_t count, std::size_t lineBytes, const std::string& text) {
    return count >= 0 && static_cast<std::uint64_t>(count) <= text.size() / lineBytes;
}

// "KEY-members N" and a "KEY-member PACKED NAME" line for each member.
void appendMembers(std::string& text, const char* key, const std::vector<PanelMember>& members) {
    text += std::string(key) + "-members " + std::to_string(members.size()) + '\n';
    for (const PanelMember& member : members) {
        text += std::string(key) + "-member ";
        appendPacked(text, member.genotype);
        text += ' ';
        text += member.name;
        text += '\n';
    }
}

// The lines of one lineage's breeding: its population, hall of fame, log
// records and panel rows.
void appendBreeding(std::string& text, const EvolutionState& state) {
    for (const Genotype& g : state.population) {
        text += "individual ";
        appendPacked(text, g);
        text += '\n';
    }
    for (const Genotype& g : state.hallOfFame) {
        text += "champion ";
        appendPacked(text, g);
        text += '\n';
    }
    for (const GenerationRecord& r : state.records) {
        text += "record ";
        bool first = true;
        for (const RecordField& field : recordFields) {
            if (!first) text += ',';
            first = false;
            if (field.real != nullptr) {
                appendExact(text, r.*field.real);
            } else {
                text += std::to_string(r.*field.whole);
            }
        }
        text += '\n';
    }
    for (const PanelRecord& row : state.panelRecords) {
        text += "panel-row ";
        text += std::to_string(row.generation);
        for (const MatchTally& t : row.members) appendFields(text, {t.wins, t.draws, t.losses});
        text += '\n';
    }
}

}  // namespace

std::string checkpointText(const EvolutionState& state) {
    const RunOptions& o = state.options;
    const FinalSelection& s = state.selection;
    // Written from scratch after every generation, and long runs have
    // thousands of champions: appended in place into one reserved string.
    std::string text;
    text.reserve(static_cast<std::size_t>(lineageCount(state)) *
                 (1024 + (state.population.size() + state.hallOfFame.size()) * (packedDigits + 12) +
                  state.records.size() * 192 + state.panelRecords.size() * 128));
    text += headerPrefix + std::to_string(checkpointVersion);
    text += "\npopulation " + std::to_string(o.population);
    text += "\nmatches " + std::to_string(o.matches);
    text += "\nsteps " + std::to_string(o.steps);
    text += "\nmutation ";
    appendExact(text, o.mutation);
    text += "\nseed " + std::to_string(o.seed);
    text += "\npanel-every " + std::to_string(o.panelEvery);
    text += "\nelite-count " + std::to_string(state.breeding.elites);
    text += "\ntournament-size " + std::to_string(state.breeding.tournament);
    text += "\ncrossover-probability ";
    appendExact(text, state.breeding.crossover);
    text += "\nrefine-share ";
    appendExact(text, o.refineShare);
    text += "\nlineages " + std::to_string(o.lineages);
    text += "\nsweep-matches " + std::to_string(o.sweepMatches);
    text += "\ngenerations " + std::to_string(state.generationsTotal);
    text += '\n';
    appendMembers(text, "panel", state.panel);
    appendMembers(text, "pool", state.pool);
    text += "generations-done " + std::to_string(state.generationsDone());
    text += "\npanel-rows " + std::to_string(state.panelRecords.size());
    text += "\nselection-candidates " + std::to_string(s.generations == 0 ? 0 : s.candidates.size());
    text += '\n';
    appendBreeding(text, state);
    for (const EvolutionState& l : state.otherLineages) {
        text += "lineage-generations-done " + std::to_string(l.generationsDone());
        text += "\nlineage-panel-rows " + std::to_string(l.panelRecords.size());
        text += '\n';
        appendBreeding(text, l);
    }
    if (s.generations != 0) {
        text += "selection " + std::to_string(s.generations);
        appendFields(text, {s.chosen, s.opponents, s.matchesEach});
        text += '\n';
        for (const SelectionRecord& c : s.candidates) {
            text += "candidate " + std::to_string(c.lineage);
            appendFields(text, {c.generation, c.elite});
            text += ',';
            appendExact(text, c.score);
            text += ',';
            appendExact(text, c.worst);
            text += ',';
            appendExact(text, c.stillWins);
            text += ',';
            appendExact(text, c.plainWins);
            appendFields(text, {c.total.wins, c.total.draws, c.total.losses});
            text += '\n';
        }
        // The refinement, when the run has one: the file's last lines.
        const Refinement& r = state.refinement;
        if (r.rounds > 0) {
            text += "refinement " + std::to_string(r.rounds);
            appendFields(text, {static_cast<std::int64_t>(r.records.size())});
            text += "\nrefined ";
            appendPacked(text, r.player);
            text += '\n';
            for (const RefineRecord& round : r.records) {
                text += "refine-round " + std::to_string(round.round);
                appendFields(text, {round.child, round.change});
                for (double value : {round.playerScore, round.childScore, round.playerConfirmed, round.childConfirmed}) {
                    text += ',';
                    appendExact(text, value);
                }
                appendFields(text, {round.accepted ? 1 : 0});
                text += '\n';
            }
        }
    }
    const std::string checksum = checksumText(text.data(), text.size());
    text += checksumKey;
    text += checksum;
    text += '\n';
    return text;
}

bool parseCheckpoint(const std::string& text, EvolutionState& state, std::string& error) {
    const auto fail = [&](const std::string& reason) {
        error = reason;
        return false;
    };
    // Bytes no checkpoint holds first, so that line endings another program
    // changed are named as such and no message shows a control character;
    // then the header, so an older checkpoint is named as such; then the
    // checksum over the whole text, before any count in it is believed.
    const std::string control = controlCharacterProblem(text);
    if (!control.empty()) return fail(control);
    // No header is longer than this: a longer first line is cut here, so
    // that the message quoting it stays short.
    constexpr std::size_t longestHeader = 64;
    const std::string header = text.substr(0, std::min(text.find('\n'), longestHeader));
    const std::string current = headerPrefix + std::to_string(checkpointVersion);
    if (header.rfind(headerPrefix, 0) != 0) return fail("it does not start with \"" + current + "\"");
    const NumberRead<std::uint64_t> read = readWholeNumber(
        std::string_view(header).substr(std::strlen(headerPrefix)), 1, std::numeric_limits<int>::max());
    if (!read.value) {
        return fail("its first line is not \"" + std::string(headerPrefix) +
                    "\" and a version number: " + read.problem);
    }
    const int version = static_cast<int>(*read.value);
    const std::string readable = "this evoball-evolve reads versions " +
                                 std::to_string(oldestReadCheckpointVersion) + " to " +
                                 std::to_string(checkpointVersion);
    if (version < oldestReadCheckpointVersion) {
        return fail("it is a version " + std::to_string(version) + " checkpoint and " + readable +
                    "; start a new run");
    }
    if (version > checkpointVersion) {
        return fail("it is a version " + std::to_string(version) +
                    " checkpoint, written by a newer evoball-evolve, and " + readable);
    }
    if (text.size() < checksumLineSize || text.back() != '\n') return fail("it is truncated");
    const std::size_t summed = text.size() - checksumLineSize;
    if (text.compare(summed, std::strlen(checksumKey), checksumKey) != 0 ||
        (summed > 0 && text[summed - 1] != '\n')) {
        return fail("it has no checksum line at its end");
    }
    if (text.compare(summed + std::strlen(checksumKey), 16, checksumText(text.data(), summed)) != 0) {
        return fail("its checksum does not match");
    }

    LineReader lines(text);
    std::string line, value;
    const auto expect = [&](const char* key) { return lines.next(line) && keyed(line, key, value); };
    lines.next(line);
    const auto missing = [&](const char* key) { return fail(std::string("bad or missing ") + key + " line"); };
    const auto bad = [&](const std::string& key, const FieldReading& read) {
        return fail("bad " + key + " line: " + read.problem);
    };
    // A line "key N" whose N is read as the command line reads it.
    const auto wholeLine = [&](const char* key, std::int64_t minimum, std::int64_t maximum,
                               std::int64_t& target) {
        if (!expect(key)) return missing(key);
        FieldReading read;
        read.whole(value, "", minimum, maximum, target);
        return read.ok() || bad(key, read);
    };
    const auto realLine = [&](const char* key, double minimum, double maximum, double& target) {
        if (!expect(key)) return missing(key);
        FieldReading read;
        read.real(value, "", minimum, maximum, target);
        return read.ok() || bad(key, read);
    };
    RunOptions& o = state.options;
    if (!wholeLine("population", 4, maximumPopulation, o.population) ||
        !wholeLine("matches", 1, maximumMatches, o.matches) ||
        !wholeLine("steps", 1, maximumSteps, o.steps)) {
        return false;
    }
    if (!realLine("mutation", 0.0, 1.0, o.mutation)) return false;
    if (!expect("seed")) return missing("seed");
    {
        FieldReading read;
        read.whole(value, "", o.seed);
        if (!read.ok()) return bad("seed", read);
    }
    if (!wholeLine("panel-every", 1, maximumGenerations, o.panelEvery)) return false;
    state.breeding = BreedingConstants{};
    // Runs of older versions played no extra matches.
    o.sweepMatches = 0;
    if (version >= 5) {
        if (!wholeLine("elite-count", 0, maximumPopulation, state.breeding.elites) ||
            !wholeLine("tournament-size", 1, maximumPopulation, state.breeding.tournament) ||
            !realLine("crossover-probability", 0.0, 1.0, state.breeding.crossover) ||
            !realLine("refine-share", 0.0, maximumRefineShare, o.refineShare)) {
            return false;
        }
        o.lineages = 1;
        if (version >= 6 && !wholeLine("lineages", 1, maximumLineages, o.lineages)) return false;
        if (version >= 7 && !wholeLine("sweep-matches", 0, maximumSweepMatches, o.sweepMatches)) return false;
    } else {
        o.lineages = 1;
        // Runs of older versions had no refinement.
        o.refineShare = 0.0;
    }
    if (!wholeLine("generations", 1, maximumGenerations, state.generationsTotal)) return false;
    const std::string invalid = invalidOption(o);
    if (!invalid.empty()) return fail("its options are invalid (" + invalid + ")");

    // Each count is checked against the text's size before anything is
    // allocated for it.
    const auto countLine = [&](const char* key, std::int64_t minimum, std::int64_t maximum,
                               std::size_t lineBytes, std::int64_t& count) {
        if (!wholeLine(key, minimum, maximum, count)) return false;
        return fits(count, lineBytes, text) ||
               fail(std::string("bad ") + key + " line: " + std::to_string(count) +
                    " lines do not fit in the file");
    };
    // The lines appendMembers writes, at least `fewest` members.
    const auto readMembers = [&](const std::string& key, std::int64_t fewest, std::vector<PanelMember>& list) {
        std::int64_t count = 0;
        if (!countLine((key + "-members").c_str(), fewest, largestCount, genotypeLineBytes, count)) return false;
        list.assign(static_cast<std::size_t>(count), PanelMember{});
        const std::string memberKey = key + "-member";
        for (std::size_t m = 0; m < list.size(); ++m) {
            PanelMember& member = list[m];
            if (!expect(memberKey.c_str()) || value.size() < packedDigits + 2 || value[packedDigits] != ' ' ||
                !parsePacked(value.substr(0, packedDigits), member.genotype)) {
                return missing(memberKey.c_str());
            }
            member.name = value.substr(packedDigits + 1);
            if (!isPanelName(member.name)) {
                return fail("bad " + memberKey + " line: the name of member " + std::to_string(m + 1) +
                            " holds a comma or a double quote, which cannot head a panel.csv column");
            }
        }
        return true;
    };
    if (!readMembers("panel", 1, state.panel)) return false;
    const std::int64_t members = static_cast<std::int64_t>(state.panel.size());
    state.pool.clear();
    if (version >= 5 && !readMembers("pool", 0, state.pool)) return false;
    std::int64_t done = 0, rows = 0, candidates = 0;
    if (!countLine("generations-done", 0, state.generationsTotal, genotypeLineBytes + recordLineBytes, done) ||
        !countLine("panel-rows", 0, done, 11 + panelMemberBytes * static_cast<std::size_t>(members), rows) ||
        !countLine("selection-candidates", 0, largestCount, candidateLineBytes, candidates)) {
        return false;
    }
    if (!fits(o.population, genotypeLineBytes, text)) return fail("its population is larger than the file");

    // One lineage's breeding lines, as appendBreeding writes them.
    const auto readBreeding = [&](EvolutionState& l, std::int64_t done, std::int64_t rows) {
        l.population.assign(static_cast<std::size_t>(o.population), Genotype{});
        for (Genotype& g : l.population) {
            if (!expect("individual") || !parsePacked(value, g)) return missing("individual");
        }
        l.hallOfFame.assign(static_cast<std::size_t>(done), Genotype{});
        for (Genotype& g : l.hallOfFame) {
            if (!expect("champion") || !parsePacked(value, g)) return missing("champion");
        }
        l.records.assign(static_cast<std::size_t>(done), GenerationRecord{});
        for (std::int64_t g = 0; g < done; ++g) {
            GenerationRecord& r = l.records[static_cast<std::size_t>(g)];
            if (!expect("record")) return missing("record");
            const std::string problem = recordProblem(value, version, o.population, r);
            const std::string where = "bad record line of generation " + std::to_string(g) + ": ";
            if (!problem.empty()) return fail(where + problem);
            if (r.generation != g) return fail(where + "it is numbered " + std::to_string(r.generation));
        }
        l.panelRecords.assign(static_cast<std::size_t>(rows), PanelRecord{});
        std::int64_t previous = -1;
        for (PanelRecord& row : l.panelRecords) {
            if (!expect("panel-row")) return missing("panel-row");
            const std::string problem = panelRowProblem(value, state.panel, done, row);
            if (!problem.empty()) return fail("bad panel-row line: " + problem);
            if (row.generation <= previous) {
                return fail("bad panel-row line: its generation " + std::to_string(row.generation) +
                            " is not after the previous row's, " + std::to_string(previous));
            }
            previous = row.generation;
        }
        return true;
    };
    if (!readBreeding(state, done, rows)) return false;
    state.otherLineages.clear();
    for (std::int64_t k = 1; k < o.lineages; ++k) {
        EvolutionState l = newLineage(state, k);
        std::int64_t lineageDone = 0, lineageRows = 0;
        if (!countLine("lineage-generations-done", 0, state.generationsTotal, genotypeLineBytes + recordLineBytes,
                       lineageDone) ||
            !countLine("lineage-panel-rows", 0, lineageDone, 11 + panelMemberBytes * static_cast<std::size_t>(members),
                       lineageRows) ||
            !readBreeding(l, lineageDone, lineageRows)) {
            return false;
        }
        state.otherLineages.push_back(std::move(l));
    }
    FinalSelection& s = state.selection;
    s = FinalSelection{};
    if (candidates > 0) {
        std::vector<std::string> f;
        if (!expect("selection")) return missing("selection");
        if (!splitFields(value, 4, f)) return fail("bad selection line: it does not hold 4 fields");
        // Made for the run's length as it was then: the generations done.
        FieldReading read;
        read.whole(f[0], "generations", std::max<std::int64_t>(done, 1), done, s.generations);
        read.whole(f[1], "chosen", 0, candidates - 1, s.chosen);
        read.whole(f[2], "opponents", 0, largestCount, s.opponents);
        read.whole(f[3], "matches", 0, largestCount, s.matchesEach);
        if (!read.ok()) return bad("selection", read);
        s.candidates.assign(static_cast<std::size_t>(candidates), SelectionRecord{});
        for (SelectionRecord& c : s.candidates) {
            if (!expect("candidate")) return missing("candidate");
            const std::string problem = candidateProblem(value, version, done, o.population, o.lineages, c);
            if (!problem.empty()) return fail("bad candidate line: " + problem);
        }
        Refinement& r = state.refinement;
        r = Refinement{};
        if (version >= 5 && lines.offset() != summed) {
            std::int64_t roundsDone = 0;
            if (!expect("refinement")) return missing("refinement");
            if (!splitFields(value, 2, f)) return fail("bad refinement line: it does not hold 2 fields");
            FieldReading read;
            read.whole(f[0], "rounds", 1, largestCount, r.rounds);
            read.whole(f[1], "done", 0, r.rounds, roundsDone);
            if (!read.ok()) return bad("refinement", read);
            if (!fits(roundsDone, 14 + 6 * 2, text)) {
                return fail("bad refinement line: " + std::to_string(roundsDone) + " lines do not fit in the file");
            }
            if (!expect("refined") || !parsePacked(value, r.player)) return missing("refined");
            r.records.assign(static_cast<std::size_t>(roundsDone), RefineRecord{});
            for (std::size_t k = 0; k < r.records.size(); ++k) {
                RefineRecord& round = r.records[k];
                if (!expect("refine-round")) return missing("refine-round");
                if (!splitFields(value, 8, f)) return fail("bad refine-round line: it does not hold 8 fields");
                std::int64_t accepted = 0;
                FieldReading fields;
                fields.whole(f[0], "round", 0, r.rounds - 1, round.round);
                fields.whole(f[1], "child", 0, largestCount, round.child);
                fields.signedWhole(f[2], "change", -ruleCount, genotypeBits, round.change);
                fields.real(f[3], "player", 0.0, 1.0, round.playerScore);
                fields.real(f[4], "child_score", 0.0, 1.0, round.childScore);
                fields.real(f[5], "player_confirmed", -1.0, 1.0, round.playerConfirmed);
                fields.real(f[6], "child_confirmed", -1.0, 1.0, round.childConfirmed);
                fields.whole(f[7], "accepted", 0, 1, accepted);
                if (!fields.ok()) return bad("refine-round", fields);
                if (round.round != static_cast<std::int64_t>(k)) {
                    return fail("bad refine-round line: it is numbered " + std::to_string(round.round));
                }
                round.accepted = accepted == 1;
            }
        }
    }
    if (lines.offset() != summed) return fail("it has unexpected lines before its checksum");
    if (version < 4) s = FinalSelection{};
    return true;
}

}  // namespace evoball
