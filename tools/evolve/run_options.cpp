#include "tools/evolve/run_options.hpp"

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Most matches a generation may have (population × matches): a guard that
// keeps a mistyped option from asking for the memory of billions of plans.
constexpr std::int64_t maximumMatchesPerGeneration = std::numeric_limits<std::int32_t>::max();

}  // namespace

std::string formatDouble(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string invalidOption(const RunOptions& o) {
    if (o.population < 4) return "--population must be at least 4, not " + std::to_string(o.population);
    if (o.matches < 1) return "--matches must be at least 1, not " + std::to_string(o.matches);
    if (o.steps < 1) return "--steps must be at least 1, not " + std::to_string(o.steps);
    if (o.population > maximumMatchesPerGeneration / o.matches) {
        return "--population times --matches must be at most " +
               std::to_string(maximumMatchesPerGeneration);
    }
    if (!(o.mutation >= 0.0 && o.mutation <= 1.0)) {
        return "--mutation must be a probability from 0 to 1, not " + formatDouble(o.mutation);
    }
    return "";
}

std::string optionDifference(const RunOptions& a, const RunOptions& b) {
    const auto differ = [](const char* name, const std::string& x, const std::string& y) {
        return std::string(name) + " " + x + ", not " + y;
    };
    if (a.population != b.population) {
        return differ("--population", std::to_string(a.population), std::to_string(b.population));
    }
    if (a.matches != b.matches) {
        return differ("--matches", std::to_string(a.matches), std::to_string(b.matches));
    }
    if (a.steps != b.steps) return differ("--steps", std::to_string(a.steps), std::to_string(b.steps));
    if (std::memcmp(&a.mutation, &b.mutation, sizeof a.mutation) != 0) {
        return differ("--mutation", formatDouble(a.mutation), formatDouble(b.mutation));
    }
    if (a.seed != b.seed) return differ("--seed", std::to_string(a.seed), std::to_string(b.seed));
    return "";
}

