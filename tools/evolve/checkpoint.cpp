#include "tools/evolve/checkpoint.hpp"

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

bool parseInteger(const std::string& text, std::int64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] >= '0' && text[i] <= '9') && !(i == 0 && text[i] == '-')) return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    value = parsed;
    return true;
}

bool parseUnsigned(const std::string& text, std::uint64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    for (char c : text) {
        if (!(c >= '0' && c <= '9')) return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    value = parsed;
    return true;
}

bool parseDouble(const std::string& text, double& value) {
    if (text.empty() || text.size() > 40) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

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

bool parseRecord(const std::string& text, GenerationRecord& r) {
    std::vector<std::string> f;
    return splitFields(text, 12, f) && parseInteger(f[0], r.generation) &&
           parseDouble(f[1], r.best) && parseDouble(f[2], r.median) && parseDouble(f[3], r.mean) &&
           parseDouble(f[4], r.deviation) && parseDouble(f[5], r.worst) &&
           parseInteger(f[6], r.goalsFor) && parseInteger(f[7], r.goalsAgainst) &&
           parseDouble(f[8], r.goalless) && parseInteger(f[9], r.distinct) &&
           parseDouble(f[10], r.hamming) && parseInteger(f[11], r.matchesPlayed);
}

bool parseTally(const std::string* f, MatchTally& t) {
    return parseInteger(f[0], t.wins) && parseInteger(f[1], t.draws) &&
           parseInteger(f[2], t.losses) && t.wins >= 0 && t.draws >= 0 && t.losses >= 0;
}

bool parsePanelRow(const std::string& text, std::size_t members, PanelRecord& row) {
    std::vector<std::string> f;
    if (!splitFields(text, 1 + 3 * members, f) || !parseInteger(f[0], row.generation)) return false;
    row.members.assign(members, MatchTally{});
    for (std::size_t m = 0; m < members; ++m) {
        if (!parseTally(&f[1 + 3 * m], row.members[m])) return false;
    }
    return true;
}

// A version 3 candidate line lacks the still and plain wins.
bool parseCandidate(const std::string& text, int version, SelectionRecord& c) {
    std::vector<std::string> f;
    const std::size_t wins = version >= 4 ? 2 : 0;
    return splitFields(text, 7 + wins, f) && parseInteger(f[0], c.generation) &&
           parseInteger(f[1], c.elite) && parseDouble(f[2], c.score) &&
           parseDouble(f[3], c.worst) &&
           (wins == 0 || (parseDouble(f[4], c.stillWins) && parseDouble(f[5], c.plainWins))) &&
           parseTally(&f[4 + wins], c.total);
}

// Whether count lines of at least lineBytes bytes each fit in the text.
bool fits(std::int64_t count, std::size_t lineBytes, const std::string& text) {
    return count >= 0 && static_cast<std::uint64_t>(count) <= text.size() / lineBytes;
}

}  // namespace

std::string checkpointText(const EvolutionState& state) {
    const RunOptions& o = state.options;
    const FinalSelection& s = state.selection;
    // Written from scratch after every generation, and long runs have
    // thousands of champions: appended in place into one reserved string.
    std::string text;
    text.reserve(1024 + (state.population.size() + state.hallOfFame.size()) * (packedDigits + 12) +
                 state.records.size() * 192 + state.panelRecords.size() * 128);
    text += headerPrefix + std::to_string(checkpointVersion);
    text += "\npopulation " + std::to_string(o.population);
    text += "\nmatches " + std::to_string(o.matches);
    text += "\nsteps " + std::to_string(o.steps);
    text += "\nmutation ";
    appendExact(text, o.mutation);
    text += "\nseed " + std::to_string(o.seed);
    text += "\npanel-every " + std::to_string(o.panelEvery);
    text += "\ngenerations " + std::to_string(state.generationsTotal);
    text += "\npanel-members " + std::to_string(state.panel.size());
    text += '\n';
    for (const PanelMember& member : state.panel) {
        text += "panel-member ";
        appendPacked(text, member.genotype);
        text += ' ';
        text += member.name;
        text += '\n';
    }
    text += "generations-done " + std::to_string(state.generationsDone());
    text += "\npanel-rows " + std::to_string(state.panelRecords.size());
    text += "\nselection-candidates " + std::to_string(s.generations == 0 ? 0 : s.candidates.size());
    text += '\n';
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
        text += std::to_string(r.generation);
        for (double value : {r.best, r.median, r.mean, r.deviation, r.worst}) {
            text += ',';
            appendExact(text, value);
        }
        appendFields(text, {r.goalsFor, r.goalsAgainst});
        text += ',';
        appendExact(text, r.goalless);
        appendFields(text, {r.distinct});
        text += ',';
        appendExact(text, r.hamming);
        appendFields(text, {r.matchesPlayed});
        text += '\n';
    }
    for (const PanelRecord& row : state.panelRecords) {
        text += "panel-row ";
        text += std::to_string(row.generation);
        for (const MatchTally& t : row.members) appendFields(text, {t.wins, t.draws, t.losses});
        text += '\n';
    }
    if (s.generations != 0) {
        text += "selection " + std::to_string(s.generations);
        appendFields(text, {s.chosen, s.opponents, s.matchesEach});
        text += '\n';
        for (const SelectionRecord& c : s.candidates) {
            text += "candidate " + std::to_string(c.generation);
            appendFields(text, {c.elite});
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
    // The header first, so an older checkpoint is named as such, then the
    // checksum over the whole text, before any count in it is believed.
    const std::size_t headerEnd = text.find('\n');
    const std::string header = text.substr(0, headerEnd);
    const std::string current = headerPrefix + std::to_string(checkpointVersion);
    int version = 0;
    for (int v = oldestReadCheckpointVersion; v <= checkpointVersion; ++v) {
        if (header == headerPrefix + std::to_string(v)) version = v;
    }
    if (version == 0) {
        if (header.rfind(headerPrefix, 0) == 0) {
            return fail("it is a version " + header.substr(std::strlen(headerPrefix)) +
                        " checkpoint and this evoball-evolve reads only version " +
                        std::to_string(oldestReadCheckpointVersion) + " and later; start a new run");
        }
        return fail("it does not start with \"" + current + "\"");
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
    RunOptions& o = state.options;
    if (!expect("population") || !parseInteger(value, o.population)) return fail("bad population line");
    if (!expect("matches") || !parseInteger(value, o.matches)) return fail("bad matches line");
    if (!expect("steps") || !parseInteger(value, o.steps)) return fail("bad steps line");
    if (!expect("mutation") || !parseDouble(value, o.mutation)) return fail("bad mutation line");
    if (!expect("seed") || !parseUnsigned(value, o.seed)) return fail("bad seed line");
    if (!expect("panel-every") || !parseInteger(value, o.panelEvery)) return fail("bad panel-every line");
    if (!expect("generations") || !parseInteger(value, state.generationsTotal) ||
        state.generationsTotal < 1 || state.generationsTotal > maximumGenerations) {
        return fail("bad generations line");
    }
    const std::string invalid = invalidOption(o);
    if (!invalid.empty()) return fail("its options are invalid (" + invalid + ")");

    std::int64_t members = 0;
    if (!expect("panel-members") || !parseInteger(value, members) ||
        !fits(members, genotypeLineBytes, text)) {
        return fail("bad panel-members line");
    }
    state.panel.assign(static_cast<std::size_t>(members), PanelMember{});
    for (PanelMember& member : state.panel) {
        if (!expect("panel-member") || value.size() < packedDigits + 2 || value[packedDigits] != ' ' ||
            !parsePacked(value.substr(0, packedDigits), member.genotype)) {
            return fail("bad or missing panel-member line");
        }
        member.name = value.substr(packedDigits + 1);
    }
    std::int64_t done = 0, rows = 0, candidates = 0;
    if (!expect("generations-done") || !parseInteger(value, done) ||
        !fits(done, genotypeLineBytes + recordLineBytes, text) || done > state.generationsTotal) {
        return fail("bad generations-done line");
    }
    if (!expect("panel-rows") || !parseInteger(value, rows) ||
        !fits(rows, 11 + panelMemberBytes * static_cast<std::size_t>(members), text) || rows > done) {
        return fail("bad panel-rows line");
    }
    if (!expect("selection-candidates") || !parseInteger(value, candidates) ||
        !fits(candidates, candidateLineBytes, text)) {
        return fail("bad selection-candidates line");
    }
    if (!fits(o.population, genotypeLineBytes, text)) return fail("its population is larger than the file");

    state.population.assign(static_cast<std::size_t>(o.population), Genotype{});
    for (Genotype& g : state.population) {
        if (!expect("individual") || !parsePacked(value, g)) return fail("bad or missing individual line");
    }
    state.hallOfFame.assign(static_cast<std::size_t>(done), Genotype{});
    for (Genotype& g : state.hallOfFame) {
        if (!expect("champion") || !parsePacked(value, g)) return fail("bad or missing champion line");
    }
    state.records.assign(static_cast<std::size_t>(done), GenerationRecord{});
    for (std::int64_t g = 0; g < done; ++g) {
        GenerationRecord& r = state.records[static_cast<std::size_t>(g)];
        if (!expect("record") || !parseRecord(value, r) || r.generation != g) {
            return fail("bad or missing record line");
        }
    }
    state.panelRecords.assign(static_cast<std::size_t>(rows), PanelRecord{});
    std::int64_t previous = -1;
    for (PanelRecord& row : state.panelRecords) {
        if (!expect("panel-row") || !parsePanelRow(value, state.panel.size(), row) ||
            row.generation <= previous || row.generation >= done) {
            return fail("bad or missing panel-row line");
        }
        previous = row.generation;
    }
    FinalSelection& s = state.selection;
    s = FinalSelection{};
    if (candidates > 0) {
        std::vector<std::string> f;
        if (!expect("selection") || !splitFields(value, 4, f) || !parseInteger(f[0], s.generations) ||
            !parseInteger(f[1], s.chosen) || !parseInteger(f[2], s.opponents) ||
            !parseInteger(f[3], s.matchesEach) || s.generations != done || s.chosen < 0 ||
            s.chosen >= candidates) {
            return fail("bad or missing selection line");
        }
        s.candidates.assign(static_cast<std::size_t>(candidates), SelectionRecord{});
        for (SelectionRecord& c : s.candidates) {
            if (!expect("candidate") || !parseCandidate(value, version, c) || c.generation >= done ||
                c.elite >= o.population || (c.generation < 0) == (c.elite < 0)) {
                return fail("bad or missing candidate line");
            }
        }
    }
    if (lines.offset() != summed) return fail("it has unexpected lines before its checksum");
    if (version < 4) s = FinalSelection{};
    return true;
}

}  // namespace evoball
