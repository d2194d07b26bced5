#include "tools/evolve/checkpoint.hpp"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* header = "evoball-evolve checkpoint 1";
constexpr const char* checksumKey = "checksum ";

std::uint64_t fnv1a(const char* data, std::size_t size) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

std::string formatBits(const Genotype& genotype) {
    std::string bits(genotypeBits, '0');
    for (int k = 0; k < genotypeBits; ++k) bits[k] = genotype[k] ? '1' : '0';
    return bits;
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

bool parseBits(const std::string& text, Genotype& genotype) {
    if (text.size() != genotypeBits) return false;
    for (int k = 0; k < genotypeBits; ++k) {
        if (text[k] != '0' && text[k] != '1') return false;
        genotype[k] = text[k] == '1' ? 1 : 0;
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
    std::string text = std::string(header) + "\n";
    text += "population " + std::to_string(o.population) + "\n";
    text += "matches " + std::to_string(o.matches) + "\n";
    text += "steps " + std::to_string(o.steps) + "\n";
    text += "mutation " + formatDouble(o.mutation) + "\n";
    text += "seed " + std::to_string(o.seed) + "\n";
    text += "generations-done " + std::to_string(state.generationsDone()) + "\n";
    for (const Genotype& g : state.population) text += "individual " + formatBits(g) + "\n";
    for (const Genotype& g : state.hallOfFame) text += "champion " + formatBits(g) + "\n";
    for (const GenerationRecord& r : state.records) {
        text += "record " + std::to_string(r.generation) + "," + formatDouble(r.best) + "," +
                formatDouble(r.mean) + "," + formatDouble(r.worst) + "," +
                std::to_string(r.goalsFor) + "," + std::to_string(r.goalsAgainst) + "\n";
    }
    char checksum[32];
    std::snprintf(checksum, sizeof checksum, "%016" PRIx64, fnv1a(text.data(), text.size()));
    return text + checksumKey + checksum + "\n";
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
        if (!expect("individual") || !parseBits(value, g)) return fail("bad or missing individual line");
    }
    state.hallOfFame.assign(static_cast<std::size_t>(done), Genotype{});
    for (Genotype& g : state.hallOfFame) {
        if (!expect("champion") || !parseBits(value, g)) return fail("bad or missing champion line");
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
