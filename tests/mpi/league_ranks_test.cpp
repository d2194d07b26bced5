// evoball-league under mpirun: every file and the table on standard output
// are those of the league played in one process, whatever the number of
// ranks and threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/folder_files.hpp"
#include "tests/mpi/on_ranks.hpp"
#include "tests/support/scratch_folder.hpp"

using namespace evoball;

namespace {

// The league is played once in one process as the reference, then again for each pair of ranks and
// threads, each run into a folder of its own.
TEST(LeagueOnRanks, SameFilesAndTableOnAnyNumberOfRanks) {
    ScratchFolder scratch;
    const std::string genotypes = EVOBALL_GENOTYPES;
    const std::string players = genotypes + "/panel " + genotypes + "/evolved random";
    const std::string options = players + " --matches 3 --steps 1500 --ciao --dominance";
    // The / binds tighter than +, so the folder's path is formed before it is joined to the
    // options.
    const ToolResult alone =
        OnRanks(0, EVOBALL_LEAGUE, options + " --jobs 3 --out " + scratch / "alone").run(scratch / "");
    ASSERT_EQ(alone.status, 0) << alone.err;
    const auto files = filesIn(scratch / "alone");
    // Guards the comparisons below: a run that wrote next to nothing would otherwise match another
    // just as empty.
    ASSERT_GE(files.size(), 6u);
    ASSERT_EQ(files.count("matches.csv"), 1u);

    struct Case {
        int ranks, jobs;
    };
    for (const Case c : {Case{1, 2}, Case{2, 1}, Case{4, 2}}) {
        const std::string name = "ranks-" + std::to_string(c.ranks) + "-jobs-" + std::to_string(c.jobs);
        SCOPED_TRACE(name);
        const ToolResult r = OnRanks(c.ranks, EVOBALL_LEAGUE,
                                     options + " --jobs " + std::to_string(c.jobs) + " --out " + scratch / name)
                                 .run(scratch / "");
        ASSERT_EQ(r.status, 0) << r.err;
        // Folder, ranks and threads differ from run to run, so the program may print none of them
        // on standard output.
        EXPECT_EQ(r.out, alone.out);
        EXPECT_EQ(filesIn(scratch / name), files);
    }
}

}  // namespace
