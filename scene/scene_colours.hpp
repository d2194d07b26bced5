#pragma once

namespace evoball {

// The flat colours of the scene, red, green and blue from 0 to 1. Nothing is
// blended or smoothed, so a picture holds only these and the trail's shades,
// few enough for one GIF palette; the recorder's tests find the bodies by
// them.
struct SceneColour {
    float r, g, b;
};

inline constexpr SceneColour backgroundColour{0.06f, 0.06f, 0.08f};
inline constexpr SceneColour captionBandColour{0.0f, 0.0f, 0.0f};
inline constexpr SceneColour grassColour{0.10f, 0.32f, 0.14f};
inline constexpr SceneColour markingColour{0.20f, 0.44f, 0.24f};  // halfway line, centre circle
inline constexpr SceneColour wallColour{0.75f, 0.80f, 0.75f};     // top and bottom edges
inline constexpr SceneColour redColour{0.92f, 0.10f, 0.10f};
inline constexpr SceneColour blueColour{0.12f, 0.32f, 0.98f};
inline constexpr SceneColour redArrowColour{1.0f, 0.62f, 0.55f};
inline constexpr SceneColour blueArrowColour{0.62f, 0.78f, 1.0f};
inline constexpr SceneColour ballColour{1.0f, 1.0f, 1.0f};
inline constexpr SceneColour trailColour{0.80f, 0.85f, 0.80f};  // the newest trail disc
inline constexpr SceneColour textColour{0.92f, 0.92f, 0.92f};

}  // namespace evoball
