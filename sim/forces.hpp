#pragma once

#include <cmath>

#include "sim/vec2.hpp"

// Stiffness of every contact push: force per field unit of centre distance.
inline constexpr double contactStiffness = 100.0;
// Added to the squared edge distance in every wall force, so the force does
// not vanish when a centre lies on the edge line.
inline constexpr double wallOffset = 1.0;

// Scales a non-zero force to magnitude maxForce, so only its direction
// matters; exactly (0, 0) stays (0, 0).
inline void normaliseForce(Vec2& force, double maxForce) {
    const double s = force.x * force.x + force.y * force.y;
    if (s == 0.0) return;
    const double length = std::sqrt(s);
    force.x = (force.x / length) * maxForce;
    force.y = (force.y / length) * maxForce;
}

// Wall force on one coordinate p of a body of the given radius in a field of
// the given extent, with coefficient k: inwards, k × (distance² + 1), once the
// centre is within the radius of an edge line; otherwise 0.
inline double wallForce(double p, double radius, double extent, double k) {
    if (p < radius) return (p * p + wallOffset) * k;
    if (extent - radius < p) {
        const double beyond = p - extent;
        return -((beyond * beyond + wallOffset) * k);
    }
    return 0.0;
}

// Contact ratio of two centres a distance (dx, dy) apart with the given sum of
// radii: below 1 means the bodies overlap.
inline double contactRatio(double dx, double dy, double radiusSum) {
    return std::sqrt(dx * dx + dy * dy) / radiusSum;
}

// Push on a body whose centre lies (dx, dy) from the other's, given their
// contact ratio q: contactStiffness × (dx, dy) while q < 1, with the division
// by q and multiplication by q both carried out; nothing when q ≥ 1 or when
// the centres coincide (q = 0).
inline Vec2 contactPush(double dx, double dy, double q) {
    if (!(q < 1.0) || q == 0.0) return Vec2{};
    return Vec2{((dx * contactStiffness) / q) * q, ((dy * contactStiffness) / q) * q};
}

// One component of a semi-implicit Euler velocity update: the total force
// less damping × v, over the mass, times dt, added to the old velocity v.
inline double eulerVelocity(double totalForce, double v, double damping, double mass, double dt) {
    return ((totalForce - damping * v) / mass) * dt + v;
}
