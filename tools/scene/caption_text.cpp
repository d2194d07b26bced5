/*
 * Formats the caption's texts from a frame's goal and step counts; statusText joins the sides,
 * step, time and speed into one line and has speedText word the speed.
 */
#include "tools/scene/caption_text.hpp"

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
    // %g drops trailing zeros, so 1.0 gives "1x" and 0.5 gives "0.5x".
    std::snprintf(text, sizeof text, "%gx", speed);
    return text;
}

std::string statusText(const SceneFrame& frame, const SceneCaption& caption) {
    // The simulated time of step n is n frames of frameTimeStep each.
    const double seconds = static_cast<double>(frame.state.step) * frameTimeStep;
    char time[48];
    std::snprintf(time, sizeof time, "%.2f s", seconds);
    std::string text = caption.sides + "   step " + std::to_string(frame.state.step) + "   " +
                       time + "   " + speedText(caption.speed);
    if (caption.paused) text += "   paused";
    return text;
}

}  // namespace evoball
