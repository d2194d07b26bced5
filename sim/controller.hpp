#pragma once

#include "sim/body.hpp"

namespace evoball {

// A force as the two lanes of one register: x in the first, y in the
// second (returned in one SSE register on x86-64).
using PackedForce = PackedVec2;

// A decision that a step may call without the virtual call of decide, for
// the side whose bodies it is given and the field's size: the force decide
// would write, returned in a register, using scratch for its values.
using DirectDecide = PackedForce (*)(const Body* self, const Body* ball, const Body* opponent,
                                     double* scratch, const Vec2* fieldSize);

// A controller's direct decisions, red's and blue's, and their scratch; the
// decisions empty where the step is to call decide.
struct DirectDecisions {
    DirectDecide red = nullptr;
    DirectDecide blue = nullptr;
    double* scratch = nullptr;
};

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

    // The decisions a step may call instead of decide, giving the same
    // force; empty unless the controller sets them.
    const DirectDecisions& direct() const { return directDecisions; }

protected:
    Controller() = default;
    // A copy, or a controller assigned to, has no direct decisions (their
    // scratch is the original's): its step calls decide.
    Controller(const Controller&) {}
    Controller& operator=(const Controller&) {
        directDecisions = DirectDecisions{};
        return *this;
    }

    DirectDecisions directDecisions;
};

}  // namespace evoball
