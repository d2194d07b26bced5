// Genotype sources: a file, the keyword, and the reasons a file is refused.
#include <gtest/gtest.h>

#include <string>

#include "controller/genotype_controller.hpp"
#include "tests/support/scratch_folder.hpp"
#include "match/genotype_source.hpp"

using namespace evoball;

TEST(GenotypeSource, ReadsFilesAndTheKeyword) {
    ScratchFolder folder;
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
    EXPECT_EQ(mine.state, controllers.state);
}

TEST(GenotypeSource, RefusesWhatCannotBeReadNamingPathAndReason) {
    ScratchFolder folder;
    struct Case {
        std::string source;
        std::string reason;
    };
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
        genotype.fill(1);
        std::string error;
        EXPECT_FALSE(loadGenotype(c.source, genotype, random, CalendarClock::fixed(1), error)) << c.source;
        EXPECT_EQ(error, "cannot read genotype file '" + c.source + "': " + c.reason);
        EXPECT_EQ(genotype, Genotype{}) << "a refused source leaves zeros";
    }
}
