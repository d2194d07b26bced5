// evoball-explain: prints what each rule of one or more genotypes does, in
// words, decoded by the controller's own decoders.

#include <string>
#include <vector>

#include "controller/genotype.hpp"
#include "controller/genotype_controller.hpp"
#include "cli/checked_output.hpp"
#include "cli/command_line.hpp"
#include "cli/exit_status.hpp"
#include "match/genotype_source.hpp"
#include "cli/guarded_main.hpp"
#include "match/rule_text.hpp"

using namespace evoball;

constexpr const char* program = "evoball-explain";

static int explainMain(int argc, char** argv) {
    evoball::ToolCommandLine line(program, "Explains genotypes rule by rule, in words.");
    bool all = false;
    std::vector<std::string> sources;
    line.flag("--all", all, "Print inactive rules in full too");
    line.positionals("SOURCE", sources,
                     "Genotype files of 570 characters '0' and '1', or the keyword random");
    if (const std::optional<int> status = line.parse(argc, argv)) return *status;

    // Only the keyword "random" reads these, exactly as a controller would.
    Random random;
    const CalendarClock clock = CalendarClock::real();
    int status = evoball::exitDone;
    bool first = true;
    for (const std::string& source : sources) {
        Genotype bits;
        std::string error;
        if (!evoball::loadGenotype(source, bits, random, clock, error)) {
            // The others are still explained.
            status = line.failure(error);
            continue;
        }
        if (!first) evoball::printOut("\n");
        first = false;
        evoball::printOut(source + ":\n");
        evoball::printOut(explainRules(GenotypeController(bits), all));
    }
    return evoball::finishStandardOutput(program, status);
}

int main(int argc, char** argv) { return evoball::guardedMain(program, explainMain, argc, argv); }
