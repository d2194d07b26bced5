#include "match/genotype_source.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace evoball {

std::string genotypeText(const Genotype& genotype) {
    std::string text(genotypeBits + 1, '\n');
    for (int k = 0; k < genotypeBits; ++k) text[k] = genotype[k] ? '1' : '0';
    return text;
}


int readGenotypeFile(const std::string& path, Genotype& genotype) {
    genotype.fill(0);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return errno;
    errno = 0;
    const bool read = readGenotype(file, genotype);
    const int reason = errno != 0 ? errno : EIO;
    std::fclose(file);
    if (read) return 0;
    genotype.fill(0);
    return reason;
}

bool loadGenotype(const std::string& source, Genotype& genotype, Random& random,
                  const CalendarClock& clock, std::string& error) {
    genotype.fill(0);
    if (source == randomGenotypeSource) return genotypeFromSource(source.c_str(), genotype, random, clock);
    const int reason = readGenotypeFile(source, genotype);
    if (reason == 0) return true;
    error = "cannot read genotype file '" + source + "': " + std::strerror(reason);
    return false;
}

bool loadGenotypeOrZeros(const std::string& source, Genotype& genotype, Random& random,
                         const CalendarClock& clock) {
    return genotypeFromSource(source.c_str(), genotype, random, clock);
}

bool loadTwoGenotypes(const std::string& firstSource, const std::string& secondSource,
                      Genotype& first, Genotype& second, Random& random,
                      const CalendarClock& clock, std::string& error, bool missingAsZeros) {
    const auto load = [&](const std::string& source, Genotype& genotype) {
        if (missingAsZeros) {
            loadGenotypeOrZeros(source, genotype, random, clock);
            return true;
        }
        return loadGenotype(source, genotype, random, clock, error);
    };
    if (!load(firstSource, first)) return false;
    if (firstSource == randomGenotypeSource && secondSource == randomGenotypeSource) {
        drawGenotype(random, second);
        return true;
    }
    return load(secondSource, second);
}

}  // namespace evoball
