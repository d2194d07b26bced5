#pragma once

#include <array>

#include "sim/body.hpp"
#include "sim/vec2.hpp"

// Number of direction entries; a 4-bit direction code selects one.
inline constexpr int directionCount = 16;

// The 16 direction vectors a side perceives, in its own view (blue sees the
// field mirrored left to right). Entries 0 to 3 are fixed axes, 4 to 9
// position differences in field units, 10 to 15 velocities in field units per
// second. None is normalised.
using DirectionTable = std::array<Vec2, directionCount>;

// Overwrites all 16 entries for the side given by isRed, from copies of the
// bodies. Blue's entries are exactly red's for the mirror-image match.
void computeDirections(DirectionTable& directions, Body self, Body ball, Body opponent,
                       Vec2 fieldSize, bool isRed);

// A body as a side sees it: unchanged for red; for blue every position x
// becomes W − x and every velocity x becomes −vx. Inline: each decision
// takes six views, and a call that copies the body in and out cost more
// than the mirroring itself.
inline Body sideView(Body body, double fieldWidth, bool isRed) {
    if (!isRed) {
        body.position.x = fieldWidth - body.position.x;
        body.velocity.x = -body.velocity.x;
    }
    return body;
}
