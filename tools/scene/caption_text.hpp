#pragma once

#include <string>

#include "tools/scene/scene_frame.hpp"

namespace evoball {

// "red 3 : 1 blue": red's goals, then blue's.
std::string scoreText(const SceneFrame& frame);

// The line under the score: the two genotype names, the step, the simulated
// time, the speed, and "paused" when paused, for example
// "red.txt vs blue.txt   step 120   3.60 s   1x   paused".
std::string statusText(const SceneFrame& frame, const SceneCaption& caption);

// The speed as the caption writes it: "1x", "0.5x", "64x"; "max" for 0.
std::string speedText(double speed);

}  // namespace evoball
