#pragma once

#include <string>

// The bundled pair, genotypes/red.txt and genotypes/blue.txt, that a tool
// plays when no --red or --blue is given (every tool but the classic viewer,
// which reads its own C:/Morvalden/ files).
namespace evoball {

// The path of the bundled genotype file named fileName ("red.txt" or
// "blue.txt"): the first that exists of
//   <folder of the running program>/../share/evoball/genotypes/ (installed),
//   the source tree's genotypes/ that the program was built from,
//   the installation prefix's share/evoball/genotypes/ chosen at build time;
// when none exists, the path in the source tree, so that the error names it.
std::string bundledGenotypePath(const std::string& fileName);

// bundledGenotypePath("red.txt") and bundledGenotypePath("blue.txt").
std::string bundledRedPath();
std::string bundledBluePath();

}  // namespace evoball
