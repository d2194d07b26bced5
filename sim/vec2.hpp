#pragma once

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

// a.x × b.x + a.y × b.y, each product rounded before the sum.
inline double dot(Vec2 a, Vec2 b) {
    const double px = a.x * b.x;
    const double py = a.y * b.y;
    return px + py;
}

// a − b, component by component.
inline Vec2 difference(Vec2 a, Vec2 b) { return Vec2{a.x - b.x, a.y - b.y}; }

}  // namespace evoball
