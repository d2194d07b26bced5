#pragma once

#include "sim/body.hpp"

namespace evoball {

// Steers one player. decide() must overwrite both components of force on
// every call; the physics step never reads what force held before.
class Controller {
public:
    virtual ~Controller() = default;

    // force: the answer, in the deciding side's field coordinates.
    // self, ball, opponent: the bodies as they stand, passed by reference
    // (not copied) and only read; none of them is force.
    // fieldSize: (width, height). isRed: true for red, false for blue.
    virtual void decide(Vec2& force, const Body& self, const Body& ball, const Body& opponent,
                        Vec2 fieldSize, bool isRed) = 0;
};

}  // namespace evoball
