#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "scene/scene_frame.hpp"

namespace evoball {

// "red 3 : 1 blue": red's goals, then blue's.
std::string scoreText(const SceneFrame& frame);

// The line under the score: the two genotype names, the step, the simulated
// time, the speed, and "paused" when paused, for example
// "red.txt vs blue.txt   step 120   3.60 s   1x   paused".
std::string statusText(const SceneFrame& frame, const SceneCaption& caption);

// The state part of the status line: "step 120   3.60 s   1x   paused".
std::string stateText(const SceneFrame& frame, const SceneCaption& caption);

// The width in pixels of text set in the caption's font at pixelSize.
using TextMeasure = std::function<int(std::string_view text, int pixelSize)>;

// The smallest font the status line is shrunk to before the genotype names
// are shortened; a band whose own font is smaller keeps that.
inline constexpr int smallestStatusSize = 9;

// How the status line is set in a window width pixels wide.
struct StatusLayout {
    int pixelSize = 0;
    std::string text;
};

// Fits the status line into width: the whole line at nominalSize if it fits
// there (the line drawn then is exactly what it always was), else at the
// largest smaller size down to smallestStatusSize that it fits at, else at
// that size with the names cut short and "..." after them, else the state
// alone. The step, the time, the speed and "paused" are never cut.
StatusLayout layoutStatus(const SceneFrame& frame, const SceneCaption& caption, int width,
                          int nominalSize, const TextMeasure& measure);

// The speed as the caption writes it: "1x", "0.5x", "64x"; "max" for 0.
std::string speedText(double speed);

}  // namespace evoball
