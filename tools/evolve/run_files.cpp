#include "tools/evolve/run_files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/evolve/checkpoint.hpp"

std::string genotypeText(const Genotype& genotype) {
    std::string text(genotypeBits + 1, '\n');
    for (int k = 0; k < genotypeBits; ++k) text[k] = genotype[k] ? '1' : '0';
    return text;
}

std::string logText(const std::vector<GenerationRecord>& records) {
    std::string text = "generation,best,mean,worst,goals_for,goals_against\n";
    char line[256];
    for (const GenerationRecord& r : records) {
        std::snprintf(line, sizeof line, "%lld,%.6f,%.6f,%.6f,%lld,%lld\n",
                      static_cast<long long>(r.generation), r.best, r.mean, r.worst,
                      static_cast<long long>(r.goalsFor), static_cast<long long>(r.goalsAgainst));
        text += line;
    }
    return text;
}

std::string hallOfFameFileName(std::int64_t generation) {
    char name[64];
    std::snprintf(name, sizeof name, "generation-%04lld.txt", static_cast<long long>(generation));
    return name;
}

bool replaceFile(const std::string& path, const std::string& content, std::string& error) {
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    written = std::fflush(file) == 0 && written;
    const int savedErrno = errno;
    written = std::fclose(file) == 0 && written;
    if (!written) {
        error = "cannot write " + temporary + ": " + std::strerror(savedErrno);
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + temporary + " to " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool writeResults(const std::string& folder, const EvolutionState& state,
                  std::int64_t fromGeneration, std::string& error) {
    const std::string fame = folder + "/" + hallOfFameFolderName + "/";
    for (std::int64_t g = fromGeneration; g < state.generationsDone(); ++g) {
        if (!replaceFile(fame + hallOfFameFileName(g), genotypeText(state.hallOfFame[g]), error)) {
            return false;
        }
    }
    if (state.generationsDone() == 0) return true;
    return replaceFile(folder + "/" + bestFileName, genotypeText(state.hallOfFame.back()), error) &&
           replaceFile(folder + "/" + logFileName, logText(state.records), error);
}

bool writeCheckpoint(const std::string& folder, const EvolutionState& state, std::string& error) {
    return replaceFile(folder + "/" + checkpointFileName, checkpointText(state), error);
}
