/*
 * Fills a genotype from a source: the random source goes to genotypeFromSource, and loadGenotype
 * reads any other as a file itself, so that it can say why that failed.
 */
#include "tools/common/genotype_source.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace evoball {

bool loadGenotype(const std::string& source, Genotype& genotype, Random& random,
                  const CalendarClock& clock, std::string& error) {
    genotype.fill(0);
    if (source == randomGenotypeSource) return genotypeFromSource(source.c_str(), genotype, random, clock);
    const auto refuse = [&](int reason) {
        genotype.fill(0);
        error = "cannot read genotype file '" + source + "': " + std::strerror(reason);
        return false;
    };
    std::FILE* file = std::fopen(source.c_str(), "rb");
    if (!file) return refuse(errno);
    errno = 0;
    const bool read = readGenotype(file, genotype);
    // A file that ends early can leave errno at the 0 set above, so EIO stands in. Saved before
    // fclose, which may overwrite errno.
    const int reason = errno != 0 ? errno : EIO;
    std::fclose(file);
    return read ? true : refuse(reason);
}

bool loadGenotypeOrZeros(const std::string& source, Genotype& genotype, Random& random,
                         const CalendarClock& clock) {
    return genotypeFromSource(source.c_str(), genotype, random, clock);
}

}  // namespace evoball
