// Matches played on every rank of an MPI run: the outcomes, bit for bit,
// are those of playing each match here, for any number of ranks and threads.
// Run under mpirun; rank 0 runs the tests, the other ranks serve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "tests/support/test_support.hpp"
#include "farm/mpi_match_farm.hpp"
#include "tools/evolve/breeding.hpp"
#include "tools/evolve/breeding_random.hpp"

using namespace evoball;

namespace {

const MpiSession* session = nullptr;

// The bundled players, which score and defend, then random genotypes, most
// of which barely move.
std::vector<Genotype> playerTable(std::int64_t randomOnes, std::uint64_t seed) {
    std::vector<Genotype> table;
    for (const char* name : {"evolved/seed-5.txt", "evolved/seed-2.txt", "hand-made/red.txt",
                             "hand-made/blue.txt"}) {
        const std::string path = std::string(EVOBALL_GENOTYPES) + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        EXPECT_NE(file, nullptr) << path;
        Genotype g{};
        if (file != nullptr) {
            EXPECT_TRUE(readGenotype(file, g)) << path;
            std::fclose(file);
        }
        table.push_back(g);
    }
    for (const Genotype& g : randomPopulation(randomOnes, seed)) table.push_back(g);
    return table;
}

// Bits of an outcome, so that -0 and +0 or two NaNs are told apart.
std::array<std::uint64_t, 4> outcomeBits(const MatchOutcome& o) {
    return {static_cast<std::uint32_t>(o.redGoals), static_cast<std::uint32_t>(o.blueGoals),
            bitsOf(o.redProgress), bitsOf(o.blueProgress)};
}

TEST(MatchWire, GenotypesPackIntoSeventyTwoBytesAndBack) {
    const std::vector<Genotype> population = randomPopulation(3, 17);
    Genotype ones;
    ones.fill(1);
    Genotype loose{};  // bytes other than 1 that read as set bits
    loose[0] = 2;
    loose[569] = 255;
    loose[300] = 1;
    for (const Genotype& g : {population[0], population[1], population[2], ones, loose, Genotype{}}) {
        const PackedGenotype packed = packGenotype(g);
        EXPECT_EQ(packed.size(), 72u);
        EXPECT_EQ(packed[71] >> 2, 0) << "bits past the 570th must be zero";
        const Genotype back = unpackGenotype(packed);
        for (int k = 0; k < genotypeBits; ++k) {
            ASSERT_EQ(back[k], g[k] != 0 ? 1 : 0) << "bit " << k;
        }
    }
}

TEST(MatchWire, JobsAndOutcomesTravelBitForBit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<MatchOutcome> outcomes = {
        {0, 0, 0.0, -0.0},
        {-2147483647 - 1, 2147483647, -nan, std::numeric_limits<double>::denorm_min()},
        {-1, 7, std::numeric_limits<double>::infinity(), -1234.5678901234567},
        {3, -3, 0.1 + 0.2, std::nextafter(1.0, 2.0)}};
    std::vector<std::uint64_t> words;
    for (const MatchOutcome& o : outcomes) appendOutcome(words, o);
    ASSERT_EQ(words.size(), outcomes.size() * wordsPerOutcome);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        EXPECT_EQ(outcomeBits(readOutcome(&words[i * wordsPerOutcome])), outcomeBits(outcomes[i]));
    }

    const std::vector<MatchJob> jobs = {{0, 0, 0, 0},
                                        {4294967295u, 1, 4294967295u, 9223372036854775807},
                                        {12, 4294967294u, 1, -1}};
    words.clear();
    for (const MatchJob& j : jobs) appendJob(words, j);
    ASSERT_EQ(words.size(), jobs.size() * wordsPerJob);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const MatchJob back = readJob(&words[i * wordsPerJob]);
        EXPECT_EQ(back.red, jobs[i].red);
        EXPECT_EQ(back.blue, jobs[i].blue);
        EXPECT_EQ(back.clockSecond, jobs[i].clockSecond);
        EXPECT_EQ(back.steps, jobs[i].steps);
    }
}

// `count` matches among the first `used` genotypes of a table, lengths
// from 60 to 600 frames, so some chunks take ten times as long as others.
std::vector<MatchJob> someJobs(std::size_t count, std::uint32_t used, std::uint64_t seed) {
    BreedingRandom random(seed);
    std::vector<MatchJob> jobs(count);
    for (MatchJob& job : jobs) {
        job.red = random.below(used);
        job.blue = random.below(used);
        job.clockSecond = static_cast<std::uint32_t>(random.next());
        job.steps = static_cast<std::int64_t>(60 * (1 + random.below(10)));
    }
    return jobs;
}

TEST(MatchFarm, OutcomesAreThoseOfEachMatchPlayedHere) {
    ASSERT_NE(session, nullptr);
    const std::vector<Genotype> table = playerTable(36, 3);
    struct Case {
        int localJobs, remoteJobs;
        std::size_t matches;
        std::uint32_t used;  // genotypes of the table the matches play
    };
    const std::vector<Case> cases = {
        {2, 2, 300, 40},  // more matches than threads everywhere
        {1, 1, 1, 2},     // fewer matches than ranks
        {3, 1, 0, 1},     // nothing to play
        {1, 3, 97, 5},    // a few players, most of the table unused
        {2, 0, 150, 1},   // a champion against itself; other ranks on all their cores
        {1, 1, 3000, 40},  // chunks and results too long for MPI to buffer, both ways at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("local " + std::to_string(c.localJobs) + ", remote " + std::to_string(c.remoteJobs) +
                     ", matches " + std::to_string(c.matches));
        MatchFarm farm(*session, c.localJobs, c.remoteJobs);
        // Two batches on one farm: the second must not see the first's table.
        for (std::uint64_t round = 0; round < 2; ++round) {
            const std::vector<MatchJob> jobs = someJobs(c.matches, c.used, 10 * c.matches + round);
            std::vector<Genotype> shifted = table;
            if (round == 1) std::swap(shifted[0], shifted[3]);
            std::vector<std::size_t> progress;
            farm.start(shifted, jobs);
            const std::vector<MatchOutcome> outcomes =
                farm.finish([&](std::size_t done) { progress.push_back(done); }, 0.001);
            ASSERT_EQ(outcomes.size(), jobs.size());
            std::set<std::array<std::uint64_t, 4>> distinct;
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                const MatchJob& j = jobs[i];
                const MatchOutcome here = playMatch(shifted[j.red], shifted[j.blue], j.clockSecond, j.steps);
                ASSERT_EQ(outcomeBits(outcomes[i]), outcomeBits(here)) << "match " << i;
                distinct.insert(outcomeBits(here));
            }
            // The batch is large enough that every rank gets some of it.
            if (session->size() > 1 && jobs.size() > 100) {
                EXPECT_GT(farm.playedElsewhere(), 0u);
            } else if (session->size() == 1) {
                EXPECT_EQ(farm.playedElsewhere(), 0u);
            }
            if (jobs.size() > 50) {
                EXPECT_GT(distinct.size(), jobs.size() / 4) << "matches too alike to tell";
            }
            for (std::size_t p = 1; p < progress.size(); ++p) {
                EXPECT_LE(progress[p - 1], progress[p]);
            }
            if (!progress.empty()) {
                EXPECT_LE(progress.back(), jobs.size());
            }
        }
    }
}

// A farm dropped while its batch plays lets the other ranks finish their
// chunks and go back to waiting, so the next farm plays as if nothing happened.
TEST(MatchFarm, AbandonedBatchLeavesTheRanksReady) {
    ASSERT_NE(session, nullptr);
    const std::vector<Genotype> table = playerTable(2, 8);
    {
        MatchFarm farm(*session, 1, 1);
        farm.start(table, someJobs(400, 6, 1));
    }
    MatchFarm farm(*session, 2, 2);
    const std::vector<MatchJob> jobs = someJobs(40, 6, 2);
    farm.start(table, jobs);
    const std::vector<MatchOutcome> outcomes = farm.finish(nullptr, 0.0);
    ASSERT_EQ(outcomes.size(), jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const MatchJob& j = jobs[i];
        EXPECT_EQ(outcomeBits(outcomes[i]), outcomeBits(playMatch(table[j.red], table[j.blue], j.clockSecond, j.steps)));
    }
}

TEST(MatchFarm, RefusesAMatchOfAGenotypeNotInTheTable) {
    ASSERT_NE(session, nullptr);
    MatchFarm farm(*session, 1, 1);
    const std::vector<Genotype> table = randomPopulation(4, 1);
    EXPECT_THROW(farm.start(table, {MatchJob{0, 4, 0, 10}}), std::out_of_range);
    EXPECT_THROW(farm.start(table, {MatchJob{0, 1, 0, 10}, MatchJob{5, 0, 0, 10}}), std::out_of_range);
    // Still usable after the refusal.
    farm.start(table, {MatchJob{0, 3, 5, 10}});
    EXPECT_EQ(farm.finish(nullptr, 0.0).size(), 1u);
}

}  // namespace

int main(int argc, char** argv) {
    MpiSession mpi(argc, argv);
    if (!mpi.leads()) return serveMatches(mpi);
    session = &mpi;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
