#pragma once

#include "sim/vec2.hpp"

namespace evoball {

// A round body of the game: the ball or a player. Controllers receive copies.
struct Body {
    Vec2 position;  // centre, field units
    Vec2 velocity;  // field units per simulation second
    double mass = 0.0;
};

}  // namespace evoball
