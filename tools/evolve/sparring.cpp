/*
 * Builds the opponent list from the seed alone: slot 0 stays value-initialised, and the rest are
 * drawn in index order from one generator.
 */
#include "tools/evolve/sparring.hpp"

#include "match/random_streams.hpp"
#include "tools/evolve/breeding.hpp"

namespace evoball {

namespace {


}  // namespace

std::vector<Genotype> sparringPartners(std::uint64_t seed) {
    std::vector<Genotype> partners(1 + sparringRandomCount, Genotype{});
    BreedingRandom random(evoball::mix64(seed, run_stream::sparringPartners));
    for (std::size_t p = 1; p < partners.size(); ++p) partners[p] = randomGenotype(random);
    return partners;
}

}  // namespace evoball
