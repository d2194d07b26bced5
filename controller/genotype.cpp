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

Genotype normalizedGenotype(const Genotype& genotype) {
    Genotype bits;
    // Eight bytes at a time: adding 0x7f to a byte's low seven bits sets its
    // top bit unless they are all clear (and carries into no other byte);
    // or-ed with the byte itself, the top bit says whether it is non-zero.
    constexpr std::uint64_t lowSeven = 0x7f7f7f7f7f7f7f7full;
    constexpr std::uint64_t lowBits = 0x0101010101010101ull;
    int k = 0;
    for (; k + 8 <= genotypeBits; k += 8) {
        std::uint64_t word;
        std::memcpy(&word, genotype.data() + k, sizeof word);
        const std::uint64_t nonZero = (((word & lowSeven) + lowSeven) | word) >> 7 & lowBits;
        std::memcpy(bits.data() + k, &nonZero, sizeof nonZero);
    }
    for (; k < genotypeBits; ++k) bits[k] = genotype[k] != 0 ? 1 : 0;
    return bits;
}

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
