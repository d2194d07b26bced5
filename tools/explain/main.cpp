// evoball-explain: prints what each rule of one or more genotype files does,
// in words, decoded by the controller's own decoders.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "controller/genotype.hpp"
#include "controller/genotype_controller.hpp"
#include "tools/explain/rule_text.hpp"

namespace {

// Exit status for a command line that cannot be parsed.
constexpr int usageError = 2;

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Explains genotype files rule by rule, in words.", "evoball-explain"};
    bool all = false;
    std::vector<std::string> files;
    app.add_flag("--all", all, "Print inactive rules in full too");
    app.add_option("FILE", files, "Genotype files: 570 characters of 0 and 1")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) return app.exit(error);  // --help
        std::fprintf(stderr, "evoball-explain: %s (see --help)\n", error.what());
        return usageError;
    }

    // Only the keyword "random" reads these, exactly as a controller would.
    Random random;
    const CalendarClock clock = CalendarClock::real();
    bool allRead = true;
    bool first = true;
    for (const std::string& file : files) {
        Genotype bits;
        if (!genotypeFromSource(file.c_str(), bits, random, clock)) {
            allRead = false;  // the message is already on standard output
            continue;
        }
        if (!first) std::fputs("\n", stdout);
        first = false;
        std::printf("%s:\n", file.c_str());
        std::fputs(explainRules(GenotypeController(bits), all).c_str(), stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "evoball-explain: cannot write to standard output\n");
        return 1;
    }
    return allRead ? 0 : 1;
}
