#include "match/rule_text.hpp"

#include <charconv>
#include <cstddef>

#include "perception/direction_names.hpp"
#include "perception/feature_names.hpp"

namespace evoball {

namespace {

// Denominator of every genotype weight: five magnitude bits worth 1/2 to 1/32.
constexpr int weightDenominator = 32;

// When a rule fires, by its four outcome bits: pattern bit k is the outcome
// for index k = (A ? 1 : 0) + (B ? 2 : 0), i.e. bits FF, TF, FT, TT.
constexpr const char* firingTexts[16] = {
    "never fires",                        // 0000
    "fires when neither A nor B",         // FF
    "fires when A and not B",             // TF
    "fires when not B",                   // FF TF
    "fires when B and not A",             // FT
    "fires when not A",                   // FF FT
    "fires when exactly one of A and B",  // TF FT
    "fires unless both A and B",          // FF TF FT
    "fires when A and B",                 // TT
    "fires when A equals B",              // FF TT
    "fires when A",                       // TF TT
    "fires when A or not B",              // FF TF TT
    "fires when B",                       // FT TT
    "fires when B or not A",              // FF FT TT
    "fires when A or B",                  // TF FT TT
    "fires always",                       // all four
};

int outcomePattern(const DecodedRule& rule) {
    int pattern = 0;
    for (int k = 0; k < 4; ++k) pattern |= rule.outcome[k] ? 1 << k : 0;
    return pattern;
}

// "-13/32 (-0.40625)": the weight as thirty-seconds and as its exact decimal.
std::string weightText(double weight) {
    const int thirtySeconds = static_cast<int>(weight * weightDenominator);  // exact
    char decimal[32];
    const auto written = std::to_chars(decimal, decimal + sizeof decimal,
                                       static_cast<double>(thirtySeconds) / weightDenominator);
    return std::to_string(thirtySeconds) + "/32 (" + std::string(decimal, written.ptr) + ")";
}

std::string productText(double weight, int feature) {
    return weightText(weight) + " x " + featureNames[feature] + " (feature " +
           std::to_string(feature) + ")";
}

std::string conditionText(const char* label, const DecodedCondition& c, bool matters) {
    std::string text = std::string("    ") + label + (matters ? ": " : " (does not matter): ");
    text += productText(c.weightA, c.featureA);
    text += c.lessThan ? " < " : " > ";
    text += productText(c.weightB, c.featureB);
    if (!c.lessThan) text += " or not a number";
    return text + "\n";
}

}  // namespace

std::string explainRules(const GenotypeController& controller, bool showInactive) {
    std::string text;
    for (int r = 0; r < ruleCount; ++r) {
        const DecodedRule& rule = controller.rules()[r];
        const int first = ruleBits * r;
        text += "  rule " + std::to_string(r) + " (bits " + std::to_string(first) + "-" +
                std::to_string(first + ruleBits - 1) + "): ";
        const bool fires = canFire(rule);
        const bool weighted = rule.weight != 0.0;
        if (!showInactive && !(fires && weighted)) {
            text += "inactive (";
            if (!fires) text += "never fires";
            if (!fires && !weighted) text += ", ";
            if (!weighted) text += "rule weight is zero";
            text += ")\n";
            continue;
        }
        text += "weight " + weightText(rule.weight) + "\n";
        text += conditionText("A", rule.a, dependsOnA(rule));
        text += conditionText("B", rule.b, dependsOnB(rule));
        text += std::string("    ") + firingTexts[outcomePattern(rule)] + "\n";
        for (std::size_t k = 0; k < rule.actions.size(); ++k) {
            const DecodedAction& action = rule.actions[k];
            text += "    action " + std::to_string(k + 1) + ": " + weightText(action.weight) +
                    " x " + directionNames[action.direction] + " (direction " +
                    std::to_string(action.direction) + ")\n";
        }
    }
    return text;
}

}  // namespace evoball
