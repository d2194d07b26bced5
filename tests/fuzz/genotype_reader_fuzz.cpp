// Any byte string read as a genotype file gives 570 bits of 0 or 1, each 1
// exactly where the text stream shows a "1", and nothing crashes or leaks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "controller/genotype.hpp"

namespace evoball {

namespace {

// The characters a Windows text stream shows for the bytes: CR LF reads as
// LF, byte 26 ends the text.
std::vector<int> textCharacters(const std::uint8_t* data, std::size_t size) {
    std::vector<int> characters;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 26) break;
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
        characters.push_back(data[i]);
    }
    return characters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* stream = size == 0 ? std::tmpfile()
                                  : fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!stream) return 0;
    Genotype genotype;
    genotype.fill(0xAB);
    const bool read = readGenotype(stream, genotype);
    std::fclose(stream);
    if (!read) std::abort();
    const std::vector<int> characters = textCharacters(data, size);
    for (int k = 0; k < genotypeBits; ++k) {
        const int expected = k < static_cast<int>(characters.size()) && characters[k] == '1';
        if (genotype[k] != expected) std::abort();
    }
    return 0;
}

}  // namespace evoball
