// The checkpoint reads back to the same state and recognises damage.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/evolve/forged_checkpoint.hpp"
#include "tests/support/test_support.hpp"
#include "tools/evolve/breeding.hpp"
#include "tools/evolve/checkpoint.hpp"
#include "tools/evolve/final_selection.hpp"
#include "tools/evolve/generation.hpp"
#include "tools/evolve/lineages.hpp"
#include "tools/evolve/panel.hpp"
#include "tools/evolve/record_fields.hpp"
#include "tools/evolve/refinement.hpp"
#include "tools/evolve/run_files.hpp"
#include "tools/evolve/sparring.hpp"
#include "tools/evolve/run_options.hpp"

using namespace evoball;

namespace {

// A small state after three real generations of each lineage, with panel
// rows after generations 0 and 2 and the final selection made.
EvolutionState threeGenerations(std::int64_t lineages = 1) {
    EvolutionState state;
    // These values are spelled out again further down: the texts searched for include "population
    // 4", "generations-done 3" and "panel-members 6", and the expected messages hold bounds such
    // as "from 1 to 4". Changing an option here means changing those strings too. The population
    // size 4 and seed 77 are also repeated by hand in the calls below and have to agree with the
    // options.
    state.options = RunOptions{4, 2, 150, 0.01, 77, 2, 1.0, lineages};
    state.generationsTotal = 3;
    state.population = randomPopulation(4, 77);
    state.panel = builtInPanel();
    state.sparring = sparringPartners(77);
    addLineages(state);
    evoball::MatchPool pool(2);
    // Each batch is planned from the state as the batch before left it, so planning, playing and
    // concluding must alternate. A plan without jobs means that every lineage has reached three
    // generations.
    for (;;) {
        const LineageBatches batch = planLineageBatches(state, 3);
        if (batch.jobs.empty()) break;
        pool.start(batch.players, batch.jobs);
        concludeLineageBatches(state, batch, pool.finish(nullptr, 0.0));
    }
    // The selection is planned only after the loop, when the hall of fame and records of all three
    // generations are there to choose from.
    const SelectionPlan selection = planSelection(state);
    pool.start(selection.players, selection.jobs);
    state.selection = concludeSelection(selection, pool.finish(nullptr, 0.0), 3);
    return state;
}

// The text with field `field` (0 first, fields separated by commas) of its
// first line that starts with `start` put to `value`.
std::string withField(const std::string& text, const std::string& start, std::size_t field,
                      const std::string& value) {
    // Searching for the newline together with the key finds the key only at the start of a line,
    // not inside another one; the very first line of the text can therefore never match. An empty
    // result tells the caller that no line was found.
    std::size_t at = text.find("\n" + start);
    if (at == std::string::npos) return "";
    at += 1 + start.size();
    // After the key, each turn moves just past the next comma, so field 0 needs no turn and field
    // 2 needs two. The line must really have that many fields, because the search for commas does
    // not stop at a newline.
    for (std::size_t f = 0; f < field; ++f) at = text.find(',', at) + 1;
    // A field ends at a comma, or at the newline if it is the last of its line. That character is
    // kept, so only the value changes, and the new value may be longer or shorter than the old.
    const std::size_t end = text.find_first_of(",\n", at);
    return text.substr(0, at) + value + text.substr(end);
}

}  // namespace

TEST(Checkpoint, ReadsBackToTheSameState) {
    // Two lineages, so that otherLineages has an entry to write and read back; the other tests use
    // the default of one.
    EvolutionState state = threeGenerations(2);
    // Constants other than this program's, which only a resume refuses.
    state.breeding = BreedingConstants{3, 5, 0.25};
    // Two refinement rounds of four planned, against a pool with a player
    // of --pool.
    state.pool.push_back(PanelMember{"extra", state.hallOfFame[1]});
    // The player to refine comes from the final selection, so this has to follow threeGenerations,
    // which makes that selection.
    state.refinement.player = chosenGenotype(state);
    state.refinement.rounds = 4;
    evoball::MatchPool pool(2);
    std::int64_t played = 0;
    // This is how refine gets its matches played: it hands over players and jobs and receives the
    // outcomes. The local pool runs matches and is unrelated to state.pool, which holds opponents.
    const auto play = [&](const std::vector<Genotype>& players, const std::vector<evoball::MatchJob>& jobs) {
        pool.start(players, jobs);
        return pool.finish(nullptr, 0.0);
    };
    // The callback runs once for each finished round. On the second it lowers the planned rounds
    // from 4 to 2, which makes refine stop there with two records; putting the 4 back afterwards
    // gives the state of a refinement interrupted halfway.
    refine(state, play, [&](const RefineRecord&) {
        if (++played == 2) state.refinement.rounds = 2;
    });
    state.refinement.rounds = 4;
    // Make sure the state really holds refinement rounds, panel rows and a selection. If these
    // were empty, the comparisons below would hold without testing anything.
    ASSERT_EQ(state.refinement.records.size(), 2u);
    ASSERT_EQ(state.panelRecords.size(), 2u);
    ASSERT_EQ(state.selection.generations, 3);
    const std::string text = checkpointText(state);
    EvolutionState back;
    std::string error;
    ASSERT_TRUE(parseCheckpoint(text, back, error)) << error;
    // An empty string means that no option differs. The breeding constants are not part of the
    // options, so they are checked one by one after it.
    EXPECT_EQ(optionDifference(back.options, state.options), "");
    EXPECT_EQ(back.breeding.elites, 3);
    EXPECT_EQ(back.breeding.tournament, 5);
    // Doubles are compared by their bits throughout, because == would take -0.0 for 0.0 and would
    // not show that the written digits restore the exact value.
    EXPECT_EQ(bitsOf(back.breeding.crossover), bitsOf(0.25));
    EXPECT_EQ(back.population, state.population);
    EXPECT_EQ(back.hallOfFame, state.hallOfFame);
    ASSERT_EQ(back.panel.size(), state.panel.size());
    for (std::size_t m = 0; m < back.panel.size(); ++m) {
        EXPECT_EQ(back.panel[m].name, state.panel[m].name);
        EXPECT_EQ(back.panel[m].genotype, state.panel[m].genotype);
    }
    ASSERT_EQ(back.records.size(), 3u);
    for (std::size_t g = 0; g < 3; ++g) {
        const GenerationRecord& a = back.records[g];
        const GenerationRecord& b = state.records[g];
        EXPECT_EQ(a.generation, b.generation);
        // The seven real fields are walked through pointers to members, so one loop compares them
        // all by bits; the whole-number fields follow and can use plain equality.
        for (const auto field : {&GenerationRecord::best, &GenerationRecord::median,
                                 &GenerationRecord::mean, &GenerationRecord::deviation,
                                 &GenerationRecord::worst, &GenerationRecord::goalless,
                                 &GenerationRecord::hamming}) {
            EXPECT_EQ(bitsOf(a.*field), bitsOf(b.*field));
        }
        EXPECT_EQ(a.goalsFor, b.goalsFor);
        EXPECT_EQ(a.goalsAgainst, b.goalsAgainst);
        EXPECT_EQ(a.distinct, b.distinct);
        EXPECT_EQ(a.matchesPlayed, b.matchesPlayed);
        EXPECT_EQ(a.swept, b.swept);
        // Equality alone would also hold if both sides had the same negative number, so swept, and
        // sweepers below, must also be 0 or more.
        EXPECT_GE(a.swept, 0);
        EXPECT_EQ(a.sweepers, b.sweepers);
        EXPECT_GE(a.sweepers, 0);
        EXPECT_EQ(a.extraMatches, b.extraMatches);
    }
    // The second lineage, bred from a seed of its own.
    ASSERT_EQ(back.otherLineages.size(), 1u);
    const EvolutionState& second = back.otherLineages[0];
    EXPECT_EQ(second.options.seed, lineageSeed(77, 1));
    EXPECT_EQ(second.hallOfFame, state.otherLineages[0].hallOfFame);
    // The two lineages must really differ; otherwise a reader that filled both from the same lines
    // would pass the equality above.
    EXPECT_NE(second.hallOfFame, state.hallOfFame);
    EXPECT_EQ(second.population, state.otherLineages[0].population);
    EXPECT_EQ(second.records.size(), 3u);
    EXPECT_EQ(second.panelRecords.size(), 2u);
    ASSERT_EQ(back.panelRecords.size(), 2u);
    EXPECT_EQ(back.panelRecords[1].generation, 2);
    // The last member of the last row: index 5 of six members, in the row of generation 2. A
    // reader that slipped by a field or a row would most likely show it here.
    EXPECT_EQ(back.panelRecords[1].members[5].draws, state.panelRecords[1].members[5].draws);
    EXPECT_EQ(back.selection.chosen, state.selection.chosen);
    ASSERT_EQ(back.selection.candidates.size(), state.selection.candidates.size());
    EXPECT_EQ(bitsOf(back.selection.candidates[0].score), bitsOf(state.selection.candidates[0].score));
    ASSERT_EQ(back.pool.size(), 1u);
    EXPECT_EQ(back.pool[0].name, "extra");
    EXPECT_EQ(back.refinement.rounds, 4);
    EXPECT_EQ(back.refinement.player, state.refinement.player);
    ASSERT_EQ(back.refinement.records.size(), 2u);
    EXPECT_EQ(bitsOf(back.refinement.records[1].playerScore), bitsOf(state.refinement.records[1].playerScore));
    // Every other field too, bit for bit: the text is the same.
    EXPECT_EQ(checkpointText(back), text);
}

// Every field of the record table is written, read back bit for bit and
// logged under its name, in the table's order: a field added to the table
// goes everywhere.
TEST(Checkpoint, EveryRecordFieldReadsBackAndIsLogged) {
    EvolutionState state = threeGenerations();
    // A reference into the state, so the values set below are both what checkpointText writes and
    // what the read copy is compared with.
    GenerationRecord& r = state.records[1];
    std::int64_t k = 1;
    // Each real field gets its own value, k / 24: 0.041667, 0.083333, 0.125 and so on up to
    // 0.291667 for the seventh. Different values reveal swapped fields, and most of them have no
    // exact binary form, so too few written digits would change their bits. All stay below 1,
    // within the range of the shares among them.
    for (const RecordField& field : recordFields) {
        if (field.real != nullptr) r.*field.real = 0.125 * static_cast<double>(k++) / 3.0;
    }
    // The whole fields differ from each other as well, and they have to lie in the ranges the
    // reader accepts: with a population of 4, distinct may be 1 to 4 and sweepers 0 to 4.
    r.goalsFor = 11;
    r.goalsAgainst = 12;
    r.distinct = 3;
    r.matchesPlayed = 1234;
    r.swept = 1;
    r.sweepers = 2;
    r.extraMatches = 16;
    EvolutionState back;
    std::string error;
    ASSERT_TRUE(parseCheckpoint(checkpointText(state), back, error)) << error;
    std::string header;
    for (const RecordField& field : recordFields) {
        header += std::string(field.name) + ",";
        // Each table entry points either to a real member or to a whole one; a null real pointer
        // means that the whole one is to be used.
        if (field.real != nullptr) {
            EXPECT_EQ(bitsOf(back.records[1].*field.real), bitsOf(r.*field.real)) << field.name;
        } else {
            EXPECT_EQ(back.records[1].*field.whole, r.*field.whole) << field.name;
        }
    }
    const std::string log = logText(back.records);
    // swept_share is a column of the log that is not in the table, so it is added to the expected
    // header by hand. The expected row below stops at the comma before it.
    EXPECT_EQ(log.substr(0, log.find('\n')), header + "swept_share");
    EXPECT_NE(log.find("\n1,0.041667,0.083333,0.125000,0.166667,0.208333,11,12,0.2500,3,0.29,1234,1,2,16,"),
              std::string::npos)
        << log;
}

TEST(Checkpoint, RecognisesDamage) {
    const std::string text = checkpointText(threeGenerations());
    // The key and its blank take 11 characters, so 20 lands nine characters beyond them.
    // Exchanging 0 and 1 there keeps the length and form of the text, which leaves the checksum to
    // notice the change.
    const std::size_t bit = text.find("individual ") + 20;
    std::string flipped = text;
    flipped[bit] = flipped[bit] == '0' ? '1' : '0';
    std::string crlf = text;
    // Only the first line gets a carriage return, placed just before its newline.
    crlf = crlf.substr(0, crlf.find('\n')) + "\r" + crlf.substr(crlf.find('\n'));
    const std::pair<const char*, std::string> damaged[] = {
        {"empty", ""},
        {"half", text.substr(0, text.size() / 2)},
        {"no final newline", text.substr(0, text.size() - 1)},
        {"without checksum", text.substr(0, text.find("checksum"))},
        {"one bit changed", flipped},
        {"carriage return", crlf},
        {"text after the end", text + "x\n"},
        {"older format", "evoball-evolve checkpoint 2" + text.substr(text.find('\n'))},
    };
    for (const auto& [what, damage] : damaged) {
        EvolutionState state;
        std::string error;
        EXPECT_FALSE(parseCheckpoint(damage, state, error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

// A checkpoint whose counts claim more than the file holds is refused
// before anything is allocated for them, even when its checksum is right.
TEST(Checkpoint, RefusesCountsLargerThanTheFile) {
    const std::string text = checkpointText(threeGenerations());
    EvolutionState state;
    std::string error;
    // The untouched text with its checksum made anew must be accepted first. This shows that the
    // refusals below come from the changed counts and not from resummed.
    ASSERT_TRUE(parseCheckpoint(resummed(text), state, error)) << error;
    // The newlines on both sides make each pattern match a whole line. The last three numbers are
    // far beyond what so short a text can hold, and 3000000000 does not even fit a signed 32-bit
    // integer.
    const std::pair<const char*, const char*> claims[] = {
        {"\npopulation 4\n", "\npopulation 3000000\n"},
        {"\ngenerations-done 3\n", "\ngenerations-done 3000000000\n"},
        {"\npanel-members 6\n", "\npanel-members 900000000\n"},
        {"\npanel-rows 2\n", "\npanel-rows 2000000000\n"},
    };
    for (const auto& [from, to] : claims) {
        std::string damaged = text;
        const std::size_t at = damaged.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        damaged.replace(at, std::strlen(from), to);
        EXPECT_FALSE(parseCheckpoint(resummed(damaged), state, error)) << to;
        EXPECT_FALSE(error.empty());
    }
}

// A checkpoint that cannot be read for its first line or its bytes is
// refused with a message that names what is wrong with them: an older or
// newer version by its number and the versions read, line endings another
// program changed as such, never a raw control character.
TEST(Checkpoint, NamesWhatIsWrongWithItsFirstLineAndBytes) {
    const std::string text = checkpointText(threeGenerations());
    const std::string body = text.substr(text.find('\n'));
    std::string crlf;
    // Every newline becomes a carriage return and a newline, as a program that converts line
    // endings would leave the file.
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string nul = text;
    // The match begins at the newline, so 3 further on is the "c" of "record". The line number 34
    // expected below counts all lines before this one, so a line added to the format, or another
    // member or individual, shifts it.
    nul[text.find("\nrecord 1,") + 3] = '\0';
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // The cases with a wrong first line keep the old checksum, so the complaint about that line
    // has to come before any about the checksum. The version 17 also checks that the whole number
    // is read and not just its first digit.
    const Case cases[] = {
        {"older", "evoball-evolve checkpoint 2" + body,
         "it is a version 2 checkpoint and this evoball-evolve reads versions 3 to 7; start a new run"},
        {"newer", "evoball-evolve checkpoint 17" + body,
         "it is a version 17 checkpoint, written by a newer evoball-evolve, and this evoball-evolve "
         "reads versions 3 to 7"},
        {"CR LF", crlf,
         "its lines end with a carriage return and a newline (CR LF), not with a newline alone, from "
         "line 1 on"},
        {"CR LF below", resummed(text.substr(0, text.find("\nseed")) + "\r" + text.substr(text.find("\nseed"))),
         "(CR LF), not with a newline alone, from line 5 on"},
        {"NUL byte", nul, "line 34 holds the control character 0x00"},
        {"escape", "evoball-evolve checkpoint 7\x1b[2J" + body, "line 1 holds the control character 0x1b"},
        {"no number", "evoball-evolve checkpoint four" + body,
         "its first line is not \"evoball-evolve checkpoint \" and a version number: 'four' is not a "
         "whole number"},
        {"blank", "evoball-evolve checkpoint  7" + body, "' 7' is not a whole number"},
        {"other file", "generation,best\n", "it does not start with \"evoball-evolve checkpoint 7\""},
    };
    for (const Case& c : cases) {
        EvolutionState state;
        std::string error;
        EXPECT_FALSE(parseCheckpoint(c.text, state, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // The cast matters where char is signed: bytes above 127 would be negative there and fail
        // the comparison although they are not control characters.
        for (const char e : error) EXPECT_GE(static_cast<unsigned char>(e), 32) << c.what << ": " << error;
    }
}

// A checkpoint forged with its checksum made anew is read as strictly as
// the command line reads the same values, by the same readers: every field
// in a form the command line refuses (a blank, a sign, a leading zero, a
// hexadecimal or exponent form where a whole number belongs) or out of its
// range is refused, the message naming the line's key and the field.
TEST(Checkpoint, RefusesForgedFieldsTheCommandLineWouldRefuse) {
    const std::string text = checkpointText(threeGenerations());
    struct Case {
        std::string start;  // the line's beginning, its key and a blank
        std::size_t field;
        const char* value;
        const char* message;
    };
    // Several values equal the true one and are wrong only in form: 1.5e2 is 150, 0x4d is 77 and
    // 0x1.47ae147ae147bp-7 is 0.01. Others are well formed but out of range. In a panel-row, field
    // 0 is the generation and each member then has three fields ending with its losses, so field
    // 18 = 3 * 6 is the losses of the sixth member, zero.
    const Case cases[] = {
        {"population ", 0, "04", "bad population line: '04' is not a whole number from 4 to 100000"},
        {"population ", 0, "3", "bad population line: '3'"},
        {"matches ", 0, "-2", "bad matches line: '-2'"},
        {"steps ", 0, "+150", "bad steps line: '+150'"},
        {"steps ", 0, "1.5e2", "bad steps line: '1.5e2'"},
        {"mutation ", 0, " 0.01", "bad mutation line: ' 0.01' is not a number from 0 to 1"},
        {"mutation ", 0, "0x1.47ae147ae147bp-7", "bad mutation line: '0x1.47ae147ae147bp-7'"},
        {"mutation ", 0, "1.5", "bad mutation line: '1.5'"},
        {"mutation ", 0, "nan", "bad mutation line: 'nan'"},
        {"seed ", 0, "0x4d", "bad seed line: '0x4d'"},
        {"seed ", 0, "-77", "bad seed line: '-77'"},
        {"panel-every ", 0, "2.0", "bad panel-every line: '2.0'"},
        {"elite-count ", 0, "-2", "bad elite-count line: '-2'"},
        {"tournament-size ", 0, "0", "bad tournament-size line: '0' is not a whole number from 1"},
        {"crossover-probability ", 0, "0x1.6666666666666p-1", "bad crossover-probability line: '0x1"},
        {"generations ", 0, " 3", "bad generations line: ' 3'"},
        {"panel-members ", 0, "-6", "bad panel-members line: '-6'"},
        {"generations-done ", 0, "-1", "bad generations-done line: '-1'"},
        {"panel-rows ", 0, "-2", "bad panel-rows line: '-2'"},
        {"selection-candidates ", 0, "-3", "bad selection-candidates line: '-3'"},
        {"record ", 0, "00", "bad record line of generation 0: generation '00'"},
        {"record ", 1, " 0.5", "bad record line of generation 0: best ' 0.5'"},
        {"record ", 2, "0x1p-1", "bad record line of generation 0: median '0x1p-1'"},
        {"record ", 4, "-0.5", "bad record line of generation 0: sd '-0.5'"},
        {"record ", 6, "-1", "bad record line of generation 0: goals_for '-1' is not a whole number from 0"},
        {"record ", 7, "1e3", "bad record line of generation 0: goals_against '1e3'"},
        {"record ", 8, "2", "bad record line of generation 0: goalless '2'"},
        {"record ", 9, "-8", "bad record line of generation 0: distinct '-8'"},
        {"record ", 9, "5", "bad record line of generation 0: distinct '5' is not a whole number from 1 to 4"},
        {"record ", 10, "inf", "bad record line of generation 0: hamming 'inf'"},
        {"record ", 11, "-976", "bad record line of generation 0: matches '-976'"},
        {"record ", 12, "2", "bad record line of generation 0: swept '2'"},
        {"record ", 13, "5", "bad record line of generation 0: sweepers '5' is not a whole number from 0 to 4"},
        {"record ", 14, "-1", "bad record line of generation 0: extra_matches '-1'"},
        {"lineages ", 0, "0", "bad lineages line: '0' is not a whole number from 1 to 64"},
        {"sweep-matches ", 0, "65", "bad sweep-matches line: '65' is not a whole number from 0 to 64"},
        {"panel-row ", 1, "-1", "bad panel-row line: hand-made-blue wins '-1'"},
        {"panel-row ", 18, "+0", "bad panel-row line: zero losses '+0'"},
        {"selection ", 1, "-1", "bad selection line: chosen '-1'"},
        {"selection ", 2, "0x10", "bad selection line: opponents '0x10'"},
        {"candidate ", 0, "1", "bad candidate line: lineage '1' is not a whole number from 0 to 0"},
        {"candidate ", 1, "-2", "bad candidate line: generation '-2'"},
        {"candidate ", 3, "0x1p-1", "bad candidate line: score '0x1p-1'"},
        {"candidate ", 5, "1.5", "bad candidate line: still_wins '1.5'"},
        {"candidate ", 9, "-4", "bad candidate line: losses '-4'"},
    };
    EvolutionState state;
    std::string error;
    ASSERT_TRUE(parseCheckpoint(resummed(text), state, error)) << error;
    for (const Case& c : cases) {
        const std::string forged = withField(text, c.start, c.field, c.value);
        // An empty text would be refused too, so a key that is missing from the checkpoint has to
        // stop the test here.
        ASSERT_FALSE(forged.empty()) << c.start;
        // With the checksum made anew, the forged field is the only thing left to refuse. For keys
        // that occur on several lines withField changes the first, which is why the record
        // messages name generation 0.
        EXPECT_FALSE(parseCheckpoint(resummed(forged), state, error)) << c.start << c.value;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.start << c.value << ": " << error;
    }
    // Panel names that would break panel.csv's header, as --panel refuses them.
    for (const char* name : {"ze,ro", "ze\"ro"}) {
        std::string forged = text;
        // The name stands last on its line; the 1 skips the blank before it and 4 is the length of
        // "zero". The message counts members from 1, so this one is member 6.
        forged.replace(forged.find(" zero\n") + 1, 4, name);
        EXPECT_FALSE(parseCheckpoint(resummed(forged), state, error)) << name;
        EXPECT_NE(error.find("bad panel-member line: the name of member 6 holds"), std::string::npos) << name << ": " << error;
    }
}

TEST(Checkpoint, NamesTheFirstDifferentOption) {
    const RunOptions base{64, 4, 3000, 1.0 / 570.0, 1, 50, 0.5, 2, 0};
    struct Case {
        RunOptions other;
        const char* expected;
    };
    // Most cases leave the later options at their defaults, which may differ from base as well.
    // That does no harm, since only the first difference in the order of the options is named. The
    // last case has to spell out everything before sweep-matches to get that far.
    const Case cases[] = {
        {base, ""},
        {{8, 4, 3000, 1.0 / 570.0, 1}, "--population 64, not 8"},
        {{64, 2, 3000, 1.0 / 570.0, 1}, "--matches 4, not 2"},
        {{64, 4, 300, 1.0 / 570.0, 1}, "--steps 3000, not 300"},
        {{64, 4, 3000, 0.5, 1}, "--mutation 0.0017543859649122807, not 0.5"},
        {{64, 4, 3000, 1.0 / 570.0, 2}, "--seed 1, not 2"},
        {{64, 4, 3000, 1.0 / 570.0, 1, 10}, "--panel-every 50, not 10"},
        {{64, 4, 3000, 1.0 / 570.0, 1, 50, 0.5, 2, 8}, "--sweep-matches 0, not 8"},
    };
    // The value of the first argument is named first and that of the second after "not", so
    // exchanging the arguments would change every message but the empty one.
    for (const Case& c : cases) EXPECT_EQ(optionDifference(base, c.other), c.expected);
}
