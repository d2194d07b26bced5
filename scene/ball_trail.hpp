#pragma once

#include <array>
#include <cstddef>

#include "sim/vec2.hpp"

namespace evoball {

// The ball's latest positions, oldest first, behind the current one. A goal
// and the kick-off after it break the trail, so it never spans a restart.
struct BallTrail {
    // Positions kept: 0.9 simulated seconds at 0.03 s per step, long enough
    // to show beyond the ball when it rolls slowly. Each costs a disc per
    // picture.
    static constexpr std::size_t capacity = 30;

    std::array<Vec2, capacity> points{};
    std::size_t count = 0;

    // Adds the newest position, dropping the oldest when full.
    void push(Vec2 point) {
        if (count == capacity) {
            for (std::size_t i = 1; i < capacity; ++i) points[i - 1] = points[i];
            --count;
        }
        points[count++] = point;
    }
    void clear() { count = 0; }
};

}  // namespace evoball
