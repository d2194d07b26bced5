// Genotype sources: a file, the keyword, and the reasons a file is refused.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "controller/genotype_controller.hpp"
#include "tests/support/scratch_folder.hpp"
#include "match/genotype_source.hpp"

using namespace evoball;

TEST(GenotypeSource, ReadsFilesAndTheKeyword) {
    ScratchFolder folder;
    // The file is all ones, so the expected genotype can be built with fill(1) rather than by a
    // second parser.
    const std::string ones = folder.write("ones.txt", std::string(570, '1'));
    const CalendarClock clock = CalendarClock::fixed(12345);
    Random random;
    Genotype genotype{};
    std::string error;
    ASSERT_TRUE(loadGenotype(ones, genotype, random, clock, error)) << error;
    EXPECT_EQ(genotype, [] { Genotype g; g.fill(1); return g; }());

    // The keyword draws what a controller built from it draws.
    Random mine, controllers;
    ASSERT_TRUE(loadGenotype("random", genotype, mine, clock, error));
    EXPECT_EQ(genotype, GenotypeController("random", controllers, clock).genotype());
    // Equal states show that both paths took the same draws. An extra draw after the genotype was
    // filled would pass the check above and still shift every later game.
    EXPECT_EQ(mine.state, controllers.state);
}

TEST(GenotypeSource, RefusesWhatCannotBeReadNamingPathAndReason) {
    ScratchFolder folder;
    struct Case {
        std::string source;
        std::string reason;
    };
    // The keyword is matched exactly, so "Random" and "random.txt" are taken as paths, and so is
    // the empty string. Both names are relative: a file called either in the working directory
    // would break these cases. The reasons are the system's own error texts.
    const Case cases[] = {
        {folder / "missing.txt", "No such file or directory"},
        {folder.path().string(), "Is a directory"},
        {"Random", "No such file or directory"},
        {"random.txt", "No such file or directory"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        Random random;
        Genotype genotype;
        // Starts as ones so that the zeros checked below can only come from the refused load.
        genotype.fill(1);
        std::string error;
        EXPECT_FALSE(loadGenotype(c.source, genotype, random, CalendarClock::fixed(1), error)) << c.source;
        EXPECT_EQ(error, "cannot read genotype file '" + c.source + "': " + c.reason);
        EXPECT_EQ(genotype, Genotype{}) << "a refused source leaves zeros";
    }
}

// The sources of one loader: the first "random" reseeds from the clock, a
// later one draws on, and a file in between changes neither.
TEST(GenotypeLoader, ALaterRandomDrawsOnFromTheFirst) {
    ScratchFolder folder;
    const std::string ones = folder.write("ones.txt", std::string(570, '1'));
    const CalendarClock clock = CalendarClock::fixed(4242);
    // The reference sequence: one draw through the keyword, which reseeds from the clock, then a
    // plain draw from the state it left.
    Random expected;
    Genotype first{}, second{};
    genotypeFromSource("random", first, expected, clock);
    drawGenotype(expected, second);
    // Were the two equal, a loader that reseeded at every "random" would pass unnoticed.
    ASSERT_NE(first, second);

    const std::vector<std::vector<std::string>> orders = {
        {"random", "random"}, {"random", ones, "random"}, {ones, "random", "random"}};
    for (const std::vector<std::string>& sources : orders) {
        // Each order needs a new generator and loader, so that its first "random" is again the one
        // that reseeds.
        Random random;
        GenotypeLoader loader(random, clock);
        std::vector<Genotype> read;
        for (const std::string& source : sources) {
            Genotype g{};
            std::string error;
            ASSERT_TRUE(loader.load(source, g, error)) << error;
            if (source == "random") read.push_back(g);
        }
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0], first);
        EXPECT_EQ(read[1], second);
        // Also holds for the orders with a file, so reading it took no draw.
        EXPECT_EQ(random.state, expected.state);
    }
}

TEST(GenotypeLoader, AMissingFileFailsWithItsErrnoOrPlaysAsZeros) {
    ScratchFolder folder;
    const std::string missing = folder / "missing.txt";
    Random random;
    const CalendarClock clock = CalendarClock::fixed(1);
    Genotype genotype;
    std::string error;

    GenotypeLoader failing(random, clock);
    genotype.fill(1);
    EXPECT_FALSE(failing.load(missing, genotype, error));
    EXPECT_EQ(failing.failure(), ENOENT);
    EXPECT_EQ(genotype, Genotype{});

    GenotypeLoader zeros(random, clock, MissingFile::isZeros);
    // The failed load left zeros, which would hide a second load that never wrote the genotype.
    genotype.fill(1);
    error.clear();
    // The notice goes to standard output, not into error. Capture lasts until GetCapturedStdout,
    // so the check between them is an EXPECT, which does not leave the test early.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(zeros.load(missing, genotype, error));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "achtung : cannot find file " + missing + " \n");
    EXPECT_EQ(error, "");
    EXPECT_EQ(genotype, Genotype{});
}
