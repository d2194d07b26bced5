/*
 * Checks how a genotype of 570 bits is made: from the characters of a file, from seeded draws when
 * the source is the word "random", and by normalizing arbitrary bytes. The file tests write exact
 * bytes to the temporary directory, load them into a genotype filled with junk and count or
 * compare the bits. The last tests change the working directory so that the two fixed paths
 * resolve inside a temporary folder, then build a whole match from them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "controller/fixed_path_match.hpp"
#include "controller/genotype.hpp"
#include "controller/genotype_controller.hpp"
#include "tests/support/test_support.hpp"

using namespace evoball;

namespace {

namespace fs = std::filesystem;

// Binary mode keeps carriage returns and byte 26 exactly as given. The stream is a temporary, so
// the file is flushed and closed before the path is returned.
std::string writeFile(const std::string& name, const std::string& bytes) {
    const fs::path path = fs::path(testing::TempDir()) / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

Genotype load(const std::string& path, bool* ok = nullptr) {
    Genotype genotype;
    // Junk in each position makes a bit the loader fails to write visible: a single leftover would
    // add 7 to countOnes, where the tests expect 0 or an exact number of ones.
    genotype.fill(7);
    Random random;
    const bool read = genotypeFromSource(path.c_str(), genotype, random, CalendarClock::fixed(1));
    if (ok) *ok = read;
    return genotype;
}

// Adds the values, so the result is the number of ones only when each entry is 0 or 1.
int countOnes(const Genotype& g) {
    int n = 0;
    for (auto bit : g) n += bit;
    return n;
}

}  // namespace

TEST(Genotype, NormalizedGenotypeSetsExactlyTheNonZeroBytes) {
    // Every byte value, at the ends of the words the bytes are taken in and
    // in the tail after the last whole word.
    for (const int position : {0, 6, 7, 8, 9, 300, 567, 568, 569}) {
        for (int value = 0; value < 256; ++value) {
            Genotype genotype{};
            genotype[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(value);
            // A second non-zero byte half a genotype away, wrapping at the end: position 569 gives
            // 854 % 570 = 284. It can't land on the tested position, and 0x80 has only its top bit
            // set, so a test of the low bit alone would miss it.
            genotype[static_cast<std::size_t>((position + 285) % genotypeBits)] = 0x80;
            const Genotype bits = normalizedGenotype(genotype);
            for (int k = 0; k < genotypeBits; ++k) {
                ASSERT_EQ(bits[static_cast<std::size_t>(k)], genotype[static_cast<std::size_t>(k)] != 0 ? 1 : 0)
                    << "byte " << value << " at " << position << ", bit " << k;
            }
        }
    }
}

TEST(GenotypeFile, EmptyAndShortFilesGiveZerosForMissingPositions) {
    EXPECT_EQ(countOnes(load(writeFile("empty.txt", ""))), 0);
    const Genotype shortOne = load(writeFile("short.txt", "1011"));
    EXPECT_EQ(countOnes(shortOne), 3);
    EXPECT_EQ(shortOne[1], 0);
    EXPECT_EQ(shortOne[3], 1);
}

TEST(GenotypeFile, OnlyTheCharacterOneSetsABit) {
    const Genotype g = load(writeFile("mixed.txt", "1 0x1\t1I12"));
    const int expected[] = {1, 0, 0, 0, 1, 0, 1, 0, 1, 0};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(g[k], expected[k]) << k;
    for (auto bit : g) EXPECT_TRUE(bit == 0 || bit == 1);
}

TEST(GenotypeFile, AllOnesAndNothingBeyondPosition569) {
    // The newline would be position 570 and the last four ones 571 to 574, all past the end, so
    // they must be dropped.
    const Genotype g = load(writeFile("ones.txt", std::string(570, '1') + "\n" + "1111"));
    EXPECT_EQ(countOnes(g), 570);
}

TEST(GenotypeFile, CarriageReturnLineFeedIsOneCharacter) {
    const std::string line(285, '1');
    // The first line fills 0 to 284 and the line ending takes only 285. The second line starts at
    // 286, so its last character would be position 570 and is dropped.
    const Genotype g = load(writeFile("crlf.txt", line + "\r\n" + line));
    for (int k = 0; k < 285; ++k) ASSERT_EQ(g[k], 1) << k;
    EXPECT_EQ(g[285], 0);
    for (int k = 286; k < 570; ++k) ASSERT_EQ(g[k], 1) << k;
    // A carriage return on its own is a character of its own.
    const Genotype lone = load(writeFile("cr.txt", "1\r1\r\r\n1"));
    // Positions 1 and 3 are lone carriage returns, 4 is the pair, 5 is the final one and 6 lies
    // past the end of the file.
    const int expected[] = {1, 0, 1, 0, 0, 1, 0};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(lone[k], expected[k]) << k;
}

TEST(GenotypeFile, ByteTwentySixEndsTheInput) {
    const Genotype g = load(writeFile("eof.txt", std::string("1111\x1a") + std::string(600, '1')));
    EXPECT_EQ(countOnes(g), 4);
    // The literals are joined at run time because a hex escape takes as many hex digits as follow,
    // and "\x1a11" would be read as one character. Byte 26 must also end the input when it comes
    // straight after a carriage return.
    const Genotype afterCr = load(writeFile("eofcr.txt", std::string("11\r\x1a") + "11"));
    EXPECT_EQ(countOnes(afterCr), 2);
}

TEST(GenotypeFile, MissingOrUnreadableFileIsReportedAndGivesZeros) {
    const std::string missing = (fs::path(testing::TempDir()) / "no-such-genotype.txt").string();
    const std::string directory = testing::TempDir();
    // A directory exists but can't be read as a file, so it must give the same message and result
    // as a missing path.
    for (const std::string& path : {missing, directory}) {
        testing::internal::CaptureStdout();
        // Starts as true so that the false below has to come from the load.
        bool ok = true;
        const Genotype g = load(path, &ok);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok);
        EXPECT_EQ(out, "achtung : cannot find file " + path + " \n");
        EXPECT_EQ(countOnes(g), 0);
        for (auto bit : g) ASSERT_EQ(bit, 0);
    }
}

TEST(GenotypeKeyword, DrawsOfAtLeast16384GiveOnes) {
    // Seconds 25074 and 15040 begin with the draws 16383 and 16384: the one
    // just below half gives bit 0 = 0, the one just above gives 1.
    for (const auto& [second, bit] : {std::pair{25074u, 0}, std::pair{15040u, 1}}) {
        Random random;
        Genotype g;
        ASSERT_TRUE(genotypeFromSource("random", g, random, CalendarClock::fixed(second)));
        EXPECT_EQ(g[0], bit) << "second " << second;
    }
    const std::uint32_t second = 1766368800;
    Random random;
    Genotype g;
    ASSERT_TRUE(genotypeFromSource("random", g, random, CalendarClock::fixed(second)));
    // A second generator with the same seed replays the sequence: one draw per bit, in order of
    // position. Equal states at the end show that no draw was added or left out.
    Random expected;
    expected.seed(second);
    for (int k = 0; k < genotypeBits; ++k) {
        ASSERT_EQ(g[k], expected.draw() >= 16384 ? 1 : 0) << k;
    }
    EXPECT_EQ(random.state, expected.state);
    // The same second gives the same genotype.
    Genotype again;
    genotypeFromSource("random", again, random, CalendarClock::fixed(second));
    EXPECT_EQ(g, again);
}

TEST(GenotypeKeyword, OnlyTheExactWordIsTheKeyword) {
    // Differences in case, a suffix or a trailing space all make the source a file path, which
    // then fails to open and is reported unchanged in the message.
    for (const char* path : {"Random", "random.txt", "random ", "RANDOM"}) {
        testing::internal::CaptureStdout();
        Genotype g;
        Random random;
        EXPECT_FALSE(genotypeFromSource(path, g, random, CalendarClock::fixed(1)));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("achtung : cannot find file ") + path + " \n");
        EXPECT_EQ(random.state, 1u) << "a file path must not touch the generator";
    }
}

TEST(DefaultMatch, MissingFilesAreReportedRedFirstAndTheMatchRuns) {
    // The working directory belongs to the whole process, so it is put back before the first check
    // and a failed assertion can't leave later tests in the wrong folder.
    const fs::path previous = fs::current_path();
    const fs::path empty = fs::path(testing::TempDir()) / "no-genotypes-here";
    fs::create_directories(empty);
    fs::current_path(empty);
    testing::internal::CaptureStdout();
    MatchState match = fixedPathMatch();
    const std::string out = testing::internal::GetCapturedStdout();
    fs::current_path(previous);
    EXPECT_EQ(out,
              "achtung : cannot find file C:/Morvalden/RedGenotype.txt \n"
              "achtung : cannot find file C:/Morvalden/BlueGenotype.txt \n");
    // A missing file still yields a controller. These are assertions because the step below needs
    // both.
    ASSERT_TRUE(match.redController);
    ASSERT_TRUE(match.blueController);
    match.kickOff();
    EXPECT_EQ(match.stepMatch(0.03), StepResult::playOn);
    // Genotypes read from missing files are all zeros, and such a controller applies no force.
    EXPECT_EQ(match.redForce.x, 0.0);
    EXPECT_EQ(match.blueForce.y, 0.0);
}

TEST(DefaultMatch, ReadsTheTwoFixedRelativePaths) {
    const fs::path previous = fs::current_path();
    const fs::path folder = fs::path(testing::TempDir()) / "with-genotypes";
    // Where "C:" is not a drive, it is an ordinary folder name and the fixed paths are relative to
    // the working directory.
    fs::create_directories(folder / "C:" / "Morvalden");
    std::ofstream(folder / "C:" / "Morvalden" / "RedGenotype.txt") << std::string(570, '1');
    std::ofstream(folder / "C:" / "Morvalden" / "BlueGenotype.txt") << "01";
    fs::current_path(folder);
    testing::internal::CaptureStdout();
    MatchState match = fixedPathMatch();
    const std::string out = testing::internal::GetCapturedStdout();
    fs::current_path(previous);
    EXPECT_EQ(out, "");
    // The cast is unchecked and relies on fixedPathMatch installing GenotypeController on both
    // sides. The references stay valid only while match keeps its controllers.
    auto& red = static_cast<GenotypeController&>(*match.redController);
    auto& blue = static_cast<GenotypeController&>(*match.blueController);
    EXPECT_EQ(countOnes(red.genotype()), 570);
    // Blue's file is "01", so its single one is at position 1 and the rest is zero. Different
    // contents also show that the two files are not swapped.
    EXPECT_EQ(countOnes(blue.genotype()), 1);
    EXPECT_EQ(blue.genotype()[1], 1);
}
