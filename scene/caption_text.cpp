#include "scene/caption_text.hpp"

#include <algorithm>
#include <cstdio>

#include "sim/frame.hpp"

namespace evoball {

std::string scoreText(const SceneFrame& frame) {
    return "red " + std::to_string(frame.redGoals) + " : " + std::to_string(frame.blueGoals) +
           " blue";
}

std::string speedText(double speed) {
    if (speed == 0.0) return "max";
    char text[32];
    std::snprintf(text, sizeof text, "%gx", speed);
    return text;
}

namespace {

// Between the parts of the status line.
constexpr std::string_view gap = "   ";
constexpr std::string_view cut = "...";

}  // namespace

std::string stateText(const SceneFrame& frame, const SceneCaption& caption) {
    // The simulated time of step n is n frames of frameTimeStep each.
    const double seconds = static_cast<double>(frame.state.step) * frameTimeStep;
    char time[48];
    std::snprintf(time, sizeof time, "%.2f s", seconds);
    std::string text = "step " + std::to_string(frame.state.step) + std::string(gap) + time +
                       std::string(gap) + speedText(caption.speed);
    if (caption.paused) text += std::string(gap) + "paused";
    return text;
}

std::string statusText(const SceneFrame& frame, const SceneCaption& caption) {
    return caption.sides + std::string(gap) + stateText(frame, caption);
}

StatusLayout layoutStatus(const SceneFrame& frame, const SceneCaption& caption, int width,
                          int nominalSize, const TextMeasure& measure) {
    const std::string whole = statusText(frame, caption);
    const int smallest = std::min(nominalSize, smallestStatusSize);
    for (int size = nominalSize; size >= smallest; --size) {
        if (measure(whole, size) <= width) return {size, whole};
    }
    // The names cut to the longest start that fits; the width grows with
    // the characters kept, so the longest is found by halving.
    const std::string state = stateText(frame, caption);
    const auto shortened = [&](std::size_t kept) {
        return caption.sides.substr(0, kept) + std::string(cut) + std::string(gap) + state;
    };
    std::size_t fits = 0, fails = caption.sides.size();  // kept characters known to fit, to fail
    if (measure(shortened(0), smallest) > width) return {smallest, state};
    while (fails - fits > 1) {
        const std::size_t middle = fits + (fails - fits) / 2;
        (measure(shortened(middle), smallest) <= width ? fits : fails) = middle;
    }
    return {smallest, shortened(fits)};
}

}  // namespace evoball
