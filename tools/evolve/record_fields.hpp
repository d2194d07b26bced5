#pragma once

#include <cstdint>
#include <limits>

#include "controller/genotype.hpp"
#include "tools/evolve/evolution_state.hpp"

// The fields of a GenerationRecord, once: the order and names in which the
// checkpoint writes and reads them and log.csv shows them, how log.csv
// formats each and the range the checkpoint accepts. A field added here is
// written, read back and logged alike.
namespace evoball {

struct RecordField {
    const char* name;  // log.csv's column, and the field named when the checkpoint holds a bad value
    // The member: a whole number or a double (one of the two is set).
    std::int64_t GenerationRecord::* whole = nullptr;
    double GenerationRecord::* real = nullptr;
    const char* logFormat;  // printf format of log.csv's column
    // The range the checkpoint accepts. For a whole number, a maximum of
    // upToPopulation means the run's --population, and a minimum of -1
    // means -1 (unknown) or 0 onwards.
    double minimum;
    double maximum;
    // The first checkpoint version that holds the field; older ones leave
    // it at its default.
    int since = 0;
};

// Largest count a checkpoint line may hold (goals, matches): far beyond any
// run's, and small enough that sums and doubles of counts stay exact.
inline constexpr std::int64_t largestRecordCount = std::int64_t{1} << 52;
inline constexpr double upToPopulation = -2.0;

inline constexpr double anyReal = std::numeric_limits<double>::max();

inline constexpr RecordField recordFields[] = {
    {"generation", &GenerationRecord::generation, nullptr, "%lld", 0, maximumGenerations - 1},
    {"best", nullptr, &GenerationRecord::best, "%.6f", -anyReal, anyReal},
    {"median", nullptr, &GenerationRecord::median, "%.6f", -anyReal, anyReal},
    {"mean", nullptr, &GenerationRecord::mean, "%.6f", -anyReal, anyReal},
    {"sd", nullptr, &GenerationRecord::deviation, "%.6f", 0.0, anyReal},
    {"worst", nullptr, &GenerationRecord::worst, "%.6f", -anyReal, anyReal},
    {"goals_for", &GenerationRecord::goalsFor, nullptr, "%lld", 0, largestRecordCount},
    {"goals_against", &GenerationRecord::goalsAgainst, nullptr, "%lld", 0, largestRecordCount},
    {"goalless", nullptr, &GenerationRecord::goalless, "%.4f", 0.0, 1.0},
    {"distinct", &GenerationRecord::distinct, nullptr, "%lld", 1, upToPopulation},
    {"hamming", nullptr, &GenerationRecord::hamming, "%.2f", 0.0, genotypeBits},
    {"matches", &GenerationRecord::matchesPlayed, nullptr, "%lld", 0, largestRecordCount},
    // Written to log.csv empty when unknown (-1).
    {"swept", &GenerationRecord::swept, nullptr, "%lld", -1, 1, 6},
    {"sweepers", &GenerationRecord::sweepers, nullptr, "%lld", -1, upToPopulation, 7},
    {"extra_matches", &GenerationRecord::extraMatches, nullptr, "%lld", 0, largestRecordCount, 7},
};

// The fields a checkpoint of this version holds.
inline std::size_t recordFieldsIn(int version) {
    std::size_t n = 0;
    for (const RecordField& f : recordFields) n += version >= f.since ? 1 : 0;
    return n;
}

}  // namespace evoball
