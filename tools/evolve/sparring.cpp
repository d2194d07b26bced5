#include "tools/evolve/sparring.hpp"

#include "tools/evolve/breeding.hpp"

namespace evoball {

namespace {

// Key of the sparring partners' stream, beside the generations' keys
// mix64(seed, g), which never reach it.
constexpr std::uint64_t sparringKey = ~std::uint64_t{2};

}  // namespace

std::vector<Genotype> sparringPartners(std::uint64_t seed) {
    std::vector<Genotype> partners(1 + sparringRandomCount, Genotype{});
    BreedingRandom random(evoball::mix64(seed, sparringKey));
    for (std::size_t p = 1; p < partners.size(); ++p) partners[p] = randomGenotype(random);
    return partners;
}

}  // namespace evoball
