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

namespace {

// Reads the genotype file at path by the genotype file rules. Gives 0, or
// the errno of the failure to open or read it, EIO when the read failed
// without one; the genotype is then all zeros.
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

}  // namespace

bool GenotypeLoader::load(const std::string& source, Genotype& genotype, std::string& error) {
    genotype.fill(0);
    reason = 0;
    if (source == randomGenotypeSource) {
        if (drewRandom) {
            drawGenotype(random, genotype);
        } else {
            genotypeFromSource(source.c_str(), genotype, random, clock);
        }
        drewRandom = true;
        return true;
    }
    if (missing == MissingFile::isZeros) {
        // The viewer's reading: its message and zeros for a file it cannot read.
        genotypeFromSource(source.c_str(), genotype, random, clock);
        return true;
    }
    reason = readGenotypeFile(source, genotype);
    if (reason == 0) return true;
    error = "cannot read genotype file '" + source + "': " + std::strerror(reason);
    return false;
}

}  // namespace evoball
