#pragma once

#include <string>

#include "controller/genotype.hpp"
#include "sim/calendar_clock.hpp"
#include "sim/random.hpp"

// Where a tool's genotype comes from: a file path, or the keyword "random"
// (exactly that word), which draws one as a controller built from it does.
namespace evoball {

// A genotype file as the programs write it: 570 characters "0" or "1" and
// a newline.
std::string genotypeText(const Genotype& genotype);

// What a file that cannot be opened or read does to a load.
enum class MissingFile {
    fails,    // the load fails, naming the file and the reason
    isZeros,  // the viewer's way: "achtung : cannot find file <path> \n" on
              // standard output, the genotype all zeros, and play goes on
};

// The one way the programs read genotypes: the sources of one match or one
// command line, read one after the other. A file is read by the genotype
// file rules. The first "random" reseeds the generator from the clock and
// draws the 570 bits, as a controller built from the keyword does; a later
// "random" of the same loader draws the next 570, so that two random sides
// of a match differ.
class GenotypeLoader {
public:
    GenotypeLoader(Random& random, const CalendarClock& clock,
                   MissingFile missing = MissingFile::fails)
        : random(random), clock(clock), missing(missing) {}

    // Reads source into genotype. A file that cannot be opened or read
    // gives false and error "cannot read genotype file '<path>': <reason>"
    // (with MissingFile::isZeros true after the viewer's message); the
    // genotype is then all zeros.
    bool load(const std::string& source, Genotype& genotype, std::string& error);

    // The errno of the latest load's failure to open or read its file (EIO
    // when the read failed without one); 0 after a load that read its source
    // and after any load with MissingFile::isZeros.
    int failure() const { return reason; }

private:
    Random& random;
    CalendarClock clock;  // as it stood when the loader was made
    MissingFile missing;
    bool drewRandom = false;
    int reason = 0;
};

// One source read by a loader of its own.
inline bool loadGenotype(const std::string& source, Genotype& genotype, Random& random,
                         const CalendarClock& clock, std::string& error) {
    return GenotypeLoader(random, clock).load(source, genotype, error);
}

}  // namespace evoball
