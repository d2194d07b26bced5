#include "tools/run/run_options.hpp"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <limits>

#include "tools/run/whole_number.hpp"

namespace {

// Prints the one line that explains a bad command line.
void reportBadUsage(std::string message) {
    for (char& c : message) {
        if (c == '\n') c = ' ';
    }
    std::fprintf(stderr, "evoball-run: %s\n", message.c_str());
}

}  // namespace

std::variant<RunOptions, int> parseRunOptions(int argc, const char* const* argv) {
    RunOptions options;
    // The numbers are taken as text and read here, strictly in decimal: the
    // parser's own conversion would also take hexadecimal and octal.
    std::string stepsText = std::to_string(options.steps);
    std::string clockText;
    std::string tracePath;

    CLI::App app{"Plays one match between two genotype controllers without a window, "
                 "one physics step of 0.03 s per frame, and prints the final score and step "
                 "count as \"score R : L   time : STEPS\".",
                 "evoball-run"};
    app.add_option("--red", options.redSource,
                   "Red's genotype: a file of 570 '0'/'1' characters, or the keyword random")
        ->type_name("SOURCE")
        ->default_str(redGenotypePath);
    app.add_option("--blue", options.blueSource, "Blue's genotype, as for --red")
        ->type_name("SOURCE")
        ->default_str(blueGenotypePath);
    CLI::Option* stepsOption =
        app.add_option("--steps", stepsText, "Frames to play, a whole number from 0 up")
            ->type_name("N")
            ->default_str(stepsText);
    CLI::Option* clockOption =
        app.add_option("--clock", clockText,
                       "Fixed calendar second (0 to 4294967295) that every kick-off and every "
                       "random genotype reads, making the run reproducible; without it the "
                       "real clock is read")
            ->type_name("SECONDS");
    CLI::Option* traceOption =
        app.add_option("--trace", tracePath,
                       "Write a CSV row of the state after the first kick-off and after every "
                       "step to FILE (- for standard output; the score line then goes to "
                       "standard error)")
            ->type_name("FILE");

    // Reads the numbers given so far; an empty text if they are fine, else
    // the line naming the first bad one.
    const auto numberProblem = [&]() -> std::string {
        if (stepsOption->count() > 0) {
            const auto steps =
                parseWholeNumber(stepsText, std::numeric_limits<std::uint64_t>::max());
            if (!steps) {
                return "--steps: '" + stepsText +
                       "' is not a whole number from 0 to 18446744073709551615";
            }
            options.steps = *steps;
        }
        if (clockOption->count() > 0) {
            const auto seconds =
                parseWholeNumber(clockText, std::numeric_limits<std::uint32_t>::max());
            if (!seconds) {
                return "--clock: '" + clockText +
                       "' is not a whole number of seconds from 0 to 4294967295";
            }
            options.clockSeconds = static_cast<std::uint32_t>(*seconds);
        }
        return {};
    };

    try {
        app.parse(argc, argv);
    } catch (const CLI::ExtrasError& error) {
        // A value-taking option takes the next argument even when it looks like
        // an option ("--steps --clock 5" gives --steps the text "--clock"), so
        // a stray argument is often the sign of a bad value before it: name
        // that one.
        const std::string problem = numberProblem();
        reportBadUsage(problem.empty() ? error.what() : problem);
        return badUsageStatus;
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {  // --help
            app.exit(error);
            return 0;
        }
        reportBadUsage(error.what());
        return badUsageStatus;
    }

    if (const std::string problem = numberProblem(); !problem.empty()) {
        reportBadUsage(problem);
        return badUsageStatus;
    }
    if (traceOption->count() > 0) {
        if (tracePath.empty()) {
            reportBadUsage("--trace: the file name is empty");
            return badUsageStatus;
        }
        options.tracePath = tracePath;
    }
    return options;
}
