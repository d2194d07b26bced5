// Every command-line program against the same bad input: bad whole-number
// forms, empty values, unknown options, --help and --version, and standard
// output that is closed or full. Each behaves alike: status 2 and the two
// usage lines for a bad command line with nothing touched, status 1 and one
// line when its output cannot be written, status 0 otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.hpp"
#include "tests/support/tool_process.hpp"

using namespace evoball;

namespace {

namespace fs = std::filesystem;

const std::string golden = std::string(EVOBALL_TEST_DATA) + "/golden-red.txt";

struct Tool {
    std::string name;
    std::string path;
    // A command line that succeeds quickly in an empty folder; empty for a
    // program that needs what a test does not have (a display).
    std::vector<std::string> good;
    // Whether that command line writes to standard output, and whether it
    // reports its progress on standard error.
    bool printsOnSuccess;
    bool reportsProgress;
    // A whole-number option, with good arguments that omit it; empty if the
    // program has none.
    std::string numberOption;
    std::vector<std::string> withoutNumber;
    // A text option that the good command line does not give, refused when
    // empty.
    std::string textOption;
    // Whether any number of arguments may follow the options (file names).
    bool takesMoreArguments;
};

const std::vector<Tool>& tools() {
    static const std::vector<Tool> all = {
        {"evoball-run", EVOBALL_RUN,
         {"--red", golden, "--blue", golden, "--clock", "5", "--steps", "10"}, true, false,
         "--steps", {"--red", golden, "--blue", golden, "--clock", "5"}, "--trace", false},
        {"evoball-tally", EVOBALL_TALLY, {golden, golden, "--matches", "1", "--steps", "10"}, true,
         false, "--matches", {golden, golden, "--steps", "10"}, "", false},
        {"evoball-explain", EVOBALL_EXPLAIN, {golden}, true, false, "", {}, "", true},
        {"evoball-evolve", EVOBALL_EVOLVE,
         {"--population", "4", "--matches", "2", "--steps", "10", "--generations", "1", "--jobs", "1"},
         false, true, "--generations",
         {"--population", "4", "--matches", "2", "--steps", "10", "--jobs", "1"}, "--out", false},
        {"evoball-league", EVOBALL_LEAGUE, {golden, "random", "--matches", "1", "--steps", "10"},
         true, false, "--matches", {golden, "random", "--steps", "10"}, "--out", true},
        {"evoball-record", EVOBALL_RECORD,
         {"--red", golden, "--blue", golden, "--clock", "5", "--steps", "10", "--size", "64x64",
          "--out", "x.gif"},
         false, true, "--steps",
         {"--red", golden, "--blue", golden, "--clock", "5", "--size", "64x64", "--out", "x.gif"},
         "--trace", false},
#ifdef EVOBALL_WATCH
        // Its window needs a display; its command line is read before that.
        {"evoball-watch", EVOBALL_WATCH, {}, false, false, "--clock", {}, "--trace", false},
#endif
    };
    return all;
}

std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

std::string shown(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& a : arguments) text += " [" + a + "]";
    return text;
}

// "<program> <major>.<minor>", then " (commit <hex>)" or
// " (commit <hex>-modified)" if built from a checkout, and a newline.
bool isVersionLine(const std::string& text, const std::string& program) {
    const auto digits = [&](std::size_t& i) {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > start;
    };
    const auto literal = [&](std::size_t& i, const std::string& word) {
        if (text.compare(i, word.size(), word) != 0) return false;
        i += word.size();
        return true;
    };
    std::size_t i = 0;
    if (!literal(i, program + " ") || !digits(i) || !literal(i, ".") || !digits(i)) return false;
    if (literal(i, " (commit ")) {
        const std::size_t start = i;
        while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]))) ++i;
        if (i == start) return false;
        literal(i, "-modified");
        if (!literal(i, ")")) return false;
    }
    return literal(i, "\n") && i == text.size();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

ToolResult runIn(const ScratchFolder& folder, const Tool& tool, const std::vector<std::string>& arguments,
                 StandardOutput output = StandardOutput::captured) {
    fs::create_directories(folder.path() / "capture");
    fs::create_directories(folder.path() / "work");
    return runProgram(tool.path, {arguments, (folder.path() / "work").string(), std::nullopt, output, ""},
                      (folder.path() / "capture").string());
}

bool emptyFolder(const ScratchFolder& folder) { return fs::is_empty(folder.path() / "work"); }

// A bad command line: status 2, nothing on standard output, the problem
// naming `named` and the pointer to --help, and no file made.
void expectUsageError(const ScratchFolder& folder, const Tool& tool, const std::vector<std::string>& arguments,
                      const std::string& named) {
    const ToolResult r = runIn(folder, tool, arguments);
    SCOPED_TRACE(tool.name + shown(arguments));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    const std::vector<std::string> lines = linesOf(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0].rfind(tool.name + ": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(named), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Try '" + tool.name + " --help'.");
    EXPECT_TRUE(emptyFolder(folder));
}

}  // namespace

TEST(EveryTool, GoodCommandLineSucceeds) {
    for (const Tool& tool : tools()) {
        if (tool.good.empty()) continue;
        ScratchFolder folder;
        const ToolResult r = runIn(folder, tool, tool.good);
        EXPECT_EQ(r.status, 0) << tool.name << ": " << r.err;
        EXPECT_EQ(r.err.empty(), !tool.reportsProgress) << tool.name << ": " << r.err;
        EXPECT_EQ(!r.out.empty(), tool.printsOnSuccess) << tool.name;
    }
}

TEST(EveryTool, RefusesEveryBadWholeNumberForm) {
    const char* badForms[] = {"010", "00", "0x10", "+2", "-1", "-0", " 2", "2 ", "2.0", "1e3", "",
                              "two", "18446744073709551616", "18446744073709551617",
                              "99999999999999999999999"};
    for (const Tool& tool : tools()) {
        if (tool.numberOption.empty()) continue;
        ScratchFolder folder;
        for (const char* form : badForms) {
            expectUsageError(folder, tool, with(tool.withoutNumber, {tool.numberOption, form}),
                             tool.numberOption + ": ");
            expectUsageError(folder, tool, with(tool.withoutNumber, {tool.numberOption + "=" + form}),
                             tool.numberOption + ": ");
        }
        // A missing value takes no option after it for one.
        expectUsageError(folder, tool, with(tool.withoutNumber, {tool.numberOption, "--help"}),
                         tool.numberOption);
    }
}

TEST(EveryTool, RefusesEmptyValuesAndUnknownOptions) {
    for (const Tool& tool : tools()) {
        ScratchFolder folder;
        if (!tool.textOption.empty()) {
            expectUsageError(folder, tool, with(tool.good, {tool.textOption + "="}),
                             tool.textOption + ": the value is empty");
            expectUsageError(folder, tool, with(tool.good, {tool.textOption, ""}),
                             tool.textOption + ": the value is empty");
        }
        if (!tool.numberOption.empty()) {
            // "--steps=" does not take the next argument as its value.
            expectUsageError(folder, tool, with(tool.withoutNumber, {tool.numberOption + "=", "5"}),
                             tool.numberOption + ": the value is empty");
        }
        for (const char* unknown : {"--bogus", "-x", "--bogus=1"}) {
            expectUsageError(folder, tool, with(tool.good, {unknown}), unknown[1] == 'x' ? "-x" : "--bogus");
        }
        // Alone, so that a required option or argument is missing too: the
        // unknown option is still what the message names.
        expectUsageError(folder, tool, {"--bogus"}, "--bogus");
        if (!tool.takesMoreArguments) expectUsageError(folder, tool, with(tool.good, {"surplus"}), "surplus");
    }
}

// A mistyped option is named as it was given, first among the surplus
// arguments, with the nearest option the tool has; a far one without.
TEST(EveryTool, NamesAMistypedOptionAndSuggestsTheNearest) {
    // An option with its last two letters swapped: one edit away.
    const auto swapped = [](std::string name) {
        std::swap(name[name.size() - 1], name[name.size() - 2]);
        return name;
    };
    for (const Tool& tool : tools()) {
        ScratchFolder folder;
        std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
            {{"--vresion"}, "unknown option --vresion; did you mean --version?"},
            {{"--hepl=1"}, "unknown option --hepl; did you mean --help?"},
            {{"--bogus", "10"}, "unknown option --bogus"},
        };
        if (!tool.numberOption.empty()) {
            const std::string typo = swapped(tool.numberOption);
            cases.push_back({{typo, "10"}, "unknown option " + typo + "; did you mean " + tool.numberOption + "?"});
        }
        for (const auto& [arguments, message] : cases) {
            const ToolResult r = runIn(folder, tool, with(tool.good, arguments));
            SCOPED_TRACE(tool.name + shown(arguments));
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, tool.name + ": " + message + "\nTry '" + tool.name + " --help'.\n");
            EXPECT_TRUE(emptyFolder(folder));
        }
    }
}

TEST(EveryTool, PrintsHelpAndVersion) {
    for (const Tool& tool : tools()) {
        ScratchFolder folder;
        const ToolResult v = runIn(folder, tool, {"--version"});
        EXPECT_EQ(v.status, 0) << tool.name;
        EXPECT_EQ(v.err, "") << tool.name;
        EXPECT_TRUE(isVersionLine(v.out, tool.name)) << v.out;
        // --version wins over what else is wrong, as --help does.
        EXPECT_EQ(runIn(folder, tool, {"--version", "--bogus"}).out, v.out) << tool.name;
        EXPECT_EQ(runIn(folder, tool, {"--bogus", "--help"}).status, 0) << tool.name;

        const ToolResult h = runIn(folder, tool, {"--help"});
        EXPECT_EQ(h.status, 0) << tool.name;
        EXPECT_EQ(h.err, "") << tool.name;
        EXPECT_EQ(h.out.rfind("Usage: " + tool.name + " [OPTIONS]", 0), 0u) << h.out;
        for (const std::string& line : linesOf(h.out)) {
            EXPECT_LE(line.size(), 80u) << tool.name << ": " << line;
        }
        for (const char* option : {"--help", "--version"}) {
            EXPECT_NE(h.out.find(option), std::string::npos) << tool.name << " " << option;
        }
        if (!tool.numberOption.empty()) {
            EXPECT_NE(h.out.find("  " + tool.numberOption + " "), std::string::npos) << h.out;
        }
        EXPECT_TRUE(emptyFolder(folder)) << tool.name;
    }
}

// Output that cannot be written is a failure in one line, whatever was
// asked: the help, the version, or the work itself. A program with nothing
// to write does not fail for it.
TEST(EveryTool, FailsWhenStandardOutputCannotBeWritten) {
    struct Case {
        StandardOutput output;
        std::string reason;
    };
    const Case cases[] = {
        {StandardOutput::full, "No space left on device"},
        {StandardOutput::closed, "Bad file descriptor"},
    };
    for (const Tool& tool : tools()) {
        for (const Case& c : cases) {
            const std::string line = tool.name + ": cannot write standard output: " + c.reason + "\n";
            const std::vector<std::string> asked[] = {{"--help"}, {"--version"}, tool.good};
            for (const std::vector<std::string>& arguments : asked) {
                if (arguments.empty()) continue;
                ScratchFolder folder;
                const ToolResult r = runIn(folder, tool, arguments, c.output);
                SCOPED_TRACE(tool.name + shown(arguments) + " " + c.reason);
                const bool writes = &arguments != &asked[2] || tool.printsOnSuccess;
                if (writes) {
                    EXPECT_EQ(r.status, 1);
                    EXPECT_EQ(r.err, line);
                } else {
                    EXPECT_EQ(r.status, 0) << r.err;
                }
            }
        }
    }
}

namespace {

// One option as --help describes it.
struct HelpEntry {
    std::string name;
    std::string placeholder;  // empty for a flag
    std::string description;  // the wrapped lines joined
};

std::vector<HelpEntry> optionsInHelp(const std::string& help) {
    std::vector<HelpEntry> entries;
    bool inOptions = false;
    for (const std::string& line : linesOf(help)) {
        if (line == "Options:") {
            inOptions = true;
            continue;
        }
        if (!inOptions || line.size() < 4) continue;
        const std::size_t text = line.find_first_not_of(' ');
        if (text == 2) {
            // "  --name PLACEHOLDER   description", or "  -h,--help   description".
            std::istringstream words(line);
            HelpEntry e;
            words >> e.name;
            if (e.name.rfind("-h,", 0) == 0) e.name.erase(0, 3);
            std::string next;
            words >> next;
            const bool placeholder =
                !next.empty() && std::all_of(next.begin(), next.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
            if (placeholder) e.placeholder = next;
            const std::size_t gap = line.find("  ", 2 + e.name.size());
            e.description = gap == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', gap));
            entries.push_back(e);
        } else if (!entries.empty()) {
            entries.back().description += std::string(entries.back().description.empty() ? "" : " ") + line.substr(text);
        }
    }
    return entries;
}

}  // namespace

// Every option's placeholder is one upper-case word, and every default the
// help shows is a value the option accepts.
TEST(EveryTool, HelpShowsDefaultsTheOptionsAccept) {
    const std::string marker = " (default: ";
    for (const Tool& tool : tools()) {
        ScratchFolder folder;
        const std::vector<HelpEntry> entries = optionsInHelp(runIn(folder, tool, {"--help"}).out);
        EXPECT_GE(entries.size(), 3u) << tool.name;
        int defaults = 0;
        for (const HelpEntry& e : entries) {
            const std::size_t at = e.description.rfind(marker);
            if (at == std::string::npos || e.description.back() != ')') continue;
            const std::string value =
                e.description.substr(at + marker.size(), e.description.size() - at - marker.size() - 1);
            if (value == "the number of cores") continue;  // said in words, not a value
            ASSERT_FALSE(e.placeholder.empty()) << tool.name << " " << e.name;
            ++defaults;
            // The help is asked for after the value, so the value is read and
            // checked, but nothing runs.
            const ToolResult r = runIn(folder, tool, {e.name, value, "--help"});
            EXPECT_EQ(r.status, 0) << tool.name << " " << e.name << " " << value << ": " << r.err;
        }
        EXPECT_EQ(defaults > 0, !tool.numberOption.empty()) << tool.name;
    }
}
