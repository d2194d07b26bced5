#include "tools/evolve/checkpoint.hpp"

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* header = "evoball-evolve checkpoint 2";

// A genotype is written as hexadecimal digits, digit i holding bits 4i to
// 4i + 3 with bit 4i + j worth 2^j: 143 digits, the last holding two bits.
constexpr int packedDigits = (genotypeBits + 3) / 4;
constexpr char hexDigits[] = "0123456789abcdef";
constexpr const char* checksumKey = "checksum ";

std::uint64_t fnv1a(const char* data, std::size_t size) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 0x100000001B3ull;
    }
    return hash;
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

bool parseRecord(const std::string& text, GenerationRecord& record) {
    std::string fields[6];
    std::size_t field = 0, start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ',') continue;
        if (field == 6) return false;
        fields[field++].assign(text, start, i - start);
        start = i + 1;
    }
    return field == 6 && parseInteger(fields[0], record.generation) &&
           parseDouble(fields[1], record.best) && parseDouble(fields[2], record.mean) &&
           parseDouble(fields[3], record.worst) && parseInteger(fields[4], record.goalsFor) &&
           parseInteger(fields[5], record.goalsAgainst);
}

}  // namespace

std::string checkpointText(const EvolutionState& state) {
    const RunOptions& o = state.options;
    // Written from scratch after every generation, and long runs have
    // thousands of champions: appended in place into one reserved string.
    std::string text;
    text.reserve(512 + (state.population.size() + state.hallOfFame.size()) * (packedDigits + 12) +
                 state.records.size() * 96);
    text += header;
    text += "\npopulation " + std::to_string(o.population);
    text += "\nmatches " + std::to_string(o.matches);
    text += "\nsteps " + std::to_string(o.steps);
    text += "\nmutation ";
    appendExact(text, o.mutation);
    text += "\nseed " + std::to_string(o.seed);
    text += "\ngenerations-done " + std::to_string(state.generationsDone());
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
        for (double value : {r.best, r.mean, r.worst}) {
            text += ',';
            appendExact(text, value);
        }
        text += ',';
        text += std::to_string(r.goalsFor);
        text += ',';
        text += std::to_string(r.goalsAgainst);
        text += '\n';
    }
    char checksum[32];
    std::snprintf(checksum, sizeof checksum, "%016" PRIx64, fnv1a(text.data(), text.size()));
    text += checksumKey;
    text += checksum;
    text += '\n';
    return text;
}

bool parseCheckpoint(const std::string& text, EvolutionState& state, std::string& error) {
    LineReader lines(text);
    std::string line, value;
    const auto fail = [&](const std::string& reason) {
        error = reason;
        return false;
    };
    const auto expect = [&](const char* key) {
        return lines.next(line) && keyed(line, key, value);
    };

    if (!lines.next(line) || line != header) return fail("it does not start with \"" + std::string(header) + "\"");
    RunOptions& o = state.options;
    if (!expect("population") || !parseInteger(value, o.population)) return fail("bad population line");
    if (!expect("matches") || !parseInteger(value, o.matches)) return fail("bad matches line");
    if (!expect("steps") || !parseInteger(value, o.steps)) return fail("bad steps line");
    if (!expect("mutation") || !parseDouble(value, o.mutation)) return fail("bad mutation line");
    if (!expect("seed") || !parseUnsigned(value, o.seed)) return fail("bad seed line");
    const std::string invalid = invalidOption(o);
    if (!invalid.empty()) return fail("its options are invalid (" + invalid + ")");
    std::int64_t done = 0;
    if (!expect("generations-done") || !parseInteger(value, done) || done < 0 ||
        done > static_cast<std::int64_t>(text.size())) {
        return fail("bad generations-done line");
    }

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

    const std::size_t summed = lines.offset();
    char checksum[32];
    std::snprintf(checksum, sizeof checksum, "%016" PRIx64, fnv1a(text.data(), summed));
    if (!expect("checksum") || value != checksum) return fail("its checksum does not match");
    if (lines.offset() != text.size()) return fail("it has text after the checksum");
    return true;
}
