#pragma once

#include <array>

#include "sim/body.hpp"
#include "sim/vec2.hpp"

namespace evoball {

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

// The three bodies as one side sees them.
struct SideView {
    Body self;
    Body ball;
    Body opponent;
};

inline SideView viewOf(const Body& self, const Body& ball, const Body& opponent,
                       double fieldWidth, bool isRed) {
    return SideView{sideView(self, fieldWidth, isRed), sideView(ball, fieldWidth, isRed),
                    sideView(opponent, fieldWidth, isRed)};
}

// Entry k (0 to 15) for a side's view and the field's centre. Inline, with k
// known where it is called, so that each entry is the one or two operations
// its definition gives.
inline Vec2 directionEntry(int k, const SideView& view, Vec2 centre) {
    const Body& self = view.self;
    const Body& ball = view.ball;
    const Body& opponent = view.opponent;
    switch (k) {
        case 0: return Vec2{1.0, 0.0};
        case 1: return Vec2{0.0, 1.0};
        case 2: return Vec2{1.0, 1.0};
        case 3: return Vec2{1.0, -1.0};
        case 4: return difference(self.position, centre);
        case 5: return difference(centre, opponent.position);
        case 6: return difference(centre, ball.position);
        case 7: return difference(ball.position, self.position);
        case 8: return difference(ball.position, opponent.position);
        case 9: return difference(self.position, opponent.position);
        case 10: return self.velocity;
        case 11: return opponent.velocity;
        case 12: return ball.velocity;
        case 13: return difference(self.velocity, ball.velocity);
        case 14: return difference(self.velocity, opponent.velocity);
        default: return difference(opponent.velocity, ball.velocity);
    }
}

// The field's centre, the same for both sides.
inline Vec2 fieldCentre(Vec2 fieldSize) { return Vec2{fieldSize.x * 0.5, fieldSize.y * 0.5}; }

// Writes all 16 entries from a side's view.
inline void fillDirections(DirectionTable& directions, const SideView& view, Vec2 fieldSize) {
    const Vec2 centre = fieldCentre(fieldSize);
#pragma GCC unroll 16
    for (int k = 0; k < directionCount; ++k) directions[k] = directionEntry(k, view, centre);
}

}  // namespace evoball
