#include "controller/genotype.hpp"

#include <cstring>

namespace evoball {

namespace {

// In a Windows text stream this byte marks the end of the file.
constexpr int textEndOfFile = 26;

// One character of a Windows text stream, or EOF.
int readTextCharacter(std::FILE* stream) {
    const int c = std::getc(stream);
    if (c == textEndOfFile) return EOF;
    if (c == '\r') {
        const int next = std::getc(stream);
        if (next == '\n') return '\n';
        if (next != EOF) std::ungetc(next, stream);
    }
    return c;
}

}  // namespace

bool readGenotype(std::FILE* stream, Genotype& genotype) {
    bool ended = false;
    for (int k = 0; k < genotypeBits; ++k) {
        const int c = ended ? EOF : readTextCharacter(stream);
        if (c == EOF) ended = true;
        genotype[k] = c == '1' ? 1 : 0;
    }
    return !std::ferror(stream);
}

void drawGenotype(Random& random, Genotype& genotype) {
    for (int k = 0; k < genotypeBits; ++k) {
        genotype[k] = random.uniform() > 0.5 ? 1 : 0;
    }
}

bool genotypeFromSource(const char* source, Genotype& genotype, Random& random,
                        const CalendarClock& clock) {
    genotype.fill(0);
    if (std::strcmp(source, randomGenotypeSource) == 0) {
        random.seed(clock.seconds());
        drawGenotype(random, genotype);
        return true;
    }
    std::FILE* stream = std::fopen(source, "rb");
    bool read = false;
    if (stream) {
        read = readGenotype(stream, genotype);
        std::fclose(stream);
    }
    if (!read) {
        genotype.fill(0);
        std::printf("achtung : cannot find file %s \n", source);
        std::fflush(stdout);
    }
    return read;
}

}  // namespace evoball
