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


// Reads the genotype file at path (never the keyword) by the genotype file
// rules. Gives 0, or the errno of the failure to open or read it, EIO when
// the read failed without one; the genotype is then all zeros.
int readGenotypeFile(const std::string& path, Genotype& genotype);

// Reads the genotype of source. A file that cannot be opened or read gives
// false and error "cannot read genotype file '<path>': <reason>"; the
// genotype is then all zeros. "random" reseeds random from clock and draws
// the 570 bits, and never fails.
bool loadGenotype(const std::string& source, Genotype& genotype, Random& random,
                  const CalendarClock& clock, std::string& error);

// Reads two sides, first then second, as loadGenotype reads each, except
// that when both are "random" the second's bits are the next 570 draws of
// the generator that drew the first's, so the two random sides differ. With
// missingAsZeros a file is read as loadGenotypeOrZeros reads it. Stops at
// the first side that cannot be read, with error set.
bool loadTwoGenotypes(const std::string& firstSource, const std::string& secondSource,
                      Genotype& first, Genotype& second, Random& random,
                      const CalendarClock& clock, std::string& error, bool missingAsZeros = false);

// The viewer's way: a file that cannot be read prints "achtung : cannot find
// file <path> \n" on standard output and gives all zeros; play goes on.
// Returns whether the source was read.
bool loadGenotypeOrZeros(const std::string& source, Genotype& genotype, Random& random,
                         const CalendarClock& clock);

}  // namespace evoball
