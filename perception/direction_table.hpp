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

// Writes all 16 entries from a side's view. Inline, so that a decision that
// keeps its table in locals pays no call and no stores it does not need.
inline void fillDirections(DirectionTable& directions, const SideView& view, Vec2 fieldSize) {
    const Vec2 centre{fieldSize.x * 0.5, fieldSize.y * 0.5};
    const Body& self = view.self;
    const Body& ball = view.ball;
    const Body& opponent = view.opponent;
    directions[0] = Vec2{1.0, 0.0};
    directions[1] = Vec2{0.0, 1.0};
    directions[2] = Vec2{1.0, 1.0};
    directions[3] = Vec2{1.0, -1.0};
    directions[4] = difference(self.position, centre);
    directions[5] = difference(centre, opponent.position);
    directions[6] = difference(centre, ball.position);
    directions[7] = difference(ball.position, self.position);
    directions[8] = difference(ball.position, opponent.position);
    directions[9] = difference(self.position, opponent.position);
    directions[10] = self.velocity;
    directions[11] = opponent.velocity;
    directions[12] = ball.velocity;
    directions[13] = difference(self.velocity, ball.velocity);
    directions[14] = difference(self.velocity, opponent.velocity);
    directions[15] = difference(opponent.velocity, ball.velocity);
}
