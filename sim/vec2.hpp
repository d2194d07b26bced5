#pragma once

#include <cstring>

namespace evoball {

// A point or vector of the field plane: x then y, in field units (or field
// units per second for velocities). Every operation is one IEEE double
// operation per component, rounded to nearest, so results are reproducible
// to the last bit.
struct Vec2 {
    double x = 0.0;
    double y = 0.0;

    void set(double newX, double newY) {
        x = newX;
        y = newY;
    }
    void zero() { set(0.0, 0.0); }
};

// A Vec2 as the two lanes of one register: x in the first, y in the
// second (a vector type of g++ and clang, one SSE register on x86-64). Each
// operation on two of them is the IEEE double operation lane by lane, so a
// pair gives each component the bits the scalar operation would.
using PackedVec2 = double __attribute__((vector_size(16)));

// Both components at once, from where they lie and back.
inline PackedVec2 packed(const Vec2& v) {
    static_assert(sizeof(PackedVec2) == sizeof(Vec2));
    PackedVec2 lanes;
    std::memcpy(&lanes, &v, sizeof lanes);
    return lanes;
}
inline void store(Vec2& v, PackedVec2 lanes) {
    std::memcpy(static_cast<void*>(&v), &lanes, sizeof lanes);
}

// a.x × b.x + a.y × b.y, each product rounded before the sum.
inline double dot(Vec2 a, Vec2 b) {
    const double px = a.x * b.x;
    const double py = a.y * b.y;
    return px + py;
}

// a − b, component by component.
inline Vec2 difference(Vec2 a, Vec2 b) { return Vec2{a.x - b.x, a.y - b.y}; }

}  // namespace evoball
