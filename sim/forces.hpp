#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sim/vec2.hpp"

namespace evoball {

// Stiffness of every contact push, in force units per field unit of centre
// distance: a push is contactStiffness times the vector between the centres,
// largest just before the bodies part (just under 400 for two radii of 2).
// Changing it changes every trace with a contact, and the golden hashes.
inline constexpr double contactStiffness = 100.0;
// Added to the squared distance from an edge line in every wall force, in
// squared field units, so that a centre on the line still feels maxForce.
// Changing it changes every trace in which a body comes within its radius of
// an edge, and the golden hashes.
inline constexpr double wallOffset = 1.0;

// A non-zero force scaled to magnitude maxForce (maxForces holds it twice),
// so only its direction matters; exactly (0, 0) stays (0, 0). The squares,
// the divisions by the length and the products are taken in the two lanes at
// once, each lane the scalar operation: s = x × x + y × y, then
// (x / √s) × maxForce and (y / √s) × maxForce.
inline PackedVec2 normalised(PackedVec2 force, PackedVec2 maxForces) {
    const PackedVec2 squares = force * force;
    const double s = squares[0] + squares[1];
    if (s == 0.0) return force;
    const double length = std::sqrt(s);
    return (force / PackedVec2{length, length}) * maxForces;
}
// Two forces normalised, each as normalised does it. With SSE2, where
// neither is (0, 0), the two sums of squares, their test and their square
// roots are taken two lanes at a time: the low lane a.x × a.x + a.y × a.y,
// the high lane b's, each the scalar operations in the same order.
inline void normaliseBoth(PackedVec2& a, PackedVec2& b, PackedVec2 maxForces) {
#if defined(__SSE2__)
    const __m128d aSquares = a * a;
    const __m128d bSquares = b * b;
    const __m128d s = _mm_add_pd(_mm_unpacklo_pd(aSquares, bSquares),
                                 _mm_unpackhi_pd(aSquares, bSquares));
    if (_mm_movemask_pd(_mm_cmpeq_pd(s, _mm_setzero_pd())) == 0) [[likely]] {
        const __m128d lengths = _mm_sqrt_pd(s);
        a = (a / _mm_unpacklo_pd(lengths, lengths)) * maxForces;
        b = (b / _mm_unpackhi_pd(lengths, lengths)) * maxForces;
        return;
    }
#endif
    a = normalised(a, maxForces);
    b = normalised(b, maxForces);
}
inline void normaliseForce(Vec2& force, double maxForce) {
    store(force, normalised(packed(force), PackedVec2{maxForce, maxForce}));
}

// Wall force on one coordinate p of a body of the given radius in a field of
// the given extent, with coefficient k: inwards, k × (distance² + 1), once the
// centre is within the radius of an edge line; otherwise 0. The step asks
// first, for every coordinate at once, whether either comparison can hold
// (mayScorePushOrPull in sim/match_state.cpp): a change to them is a change
// there too.
inline double wallForce(double p, double radius, double extent, double k) {
    if (p < radius) return (p * p + wallOffset) * k;
    if (extent - radius < p) {
        const double beyond = p - extent;
        return -((beyond * beyond + wallOffset) * k);
    }
    return 0.0;
}

// The squared centre distance from which two bodies whose radii add up to
// radiusSum cannot push each other: a step skips the square root and the
// division of their contact ratio there. NaN (nothing is skipped) where the
// shortcut would not be exact.
//
// Why it is exact. A positive radiusSum with at most 24 significant bits,
// between 2^-500 and 2^500 (4 for two radii of 2), has a square of at most
// 48 significant bits within the normal range: radiusSum × radiusSum is r²
// exactly. For a squared distance s ≥ r², the correctly rounded square root
// is monotone and gives exactly r for r², so sqrt(s) ≥ r; division by a
// positive r is monotone and r / r = 1, so q = sqrt(s) / r ≥ 1: no push, as
// the full computation finds. A NaN s fails the comparison and is computed in
// full.
constexpr double noContactFrom(double radiusSum) {
    constexpr std::uint64_t lowSignificandBits = (std::uint64_t{1} << 29) - 1;  // 53 - 24
    const bool fitsTwentyFourBits =
        (std::bit_cast<std::uint64_t>(radiusSum) & lowSignificandBits) == 0;
    if (radiusSum > 0x1p-500 && radiusSum < 0x1p500 && fitsTwentyFourBits) {
        return radiusSum * radiusSum;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// Push on a body whose centre lies (dx, dy) from the other's, the two radii
// adding up to radiusSum: with the contact ratio q = sqrt(dx² + dy²) /
// radiusSum, contactStiffness × (dx, dy) while q < 1, with the division by q
// and the multiplication by q both carried out; nothing when q ≥ 1 or when
// the centres coincide (q = 0). noContactSquare is noContactFrom(radiusSum),
// or NaN to compute every ratio. The step skips all three pushes where every
// squared distance, computed alike, is at least its threshold
// (mayScorePushOrPull in sim/match_state.cpp).
inline Vec2 contactPush(double dx, double dy, double radiusSum, double noContactSquare) {
    const double squaredDistance = dx * dx + dy * dy;
    if (squaredDistance >= noContactSquare) return Vec2{};
    const double q = std::sqrt(squaredDistance) / radiusSum;
    if (!(q < 1.0) || q == 0.0) return Vec2{};
    return Vec2{((dx * contactStiffness) / q) * q, ((dy * contactStiffness) / q) * q};
}

// The reciprocal of a divisor that is ± a power of two whose reciprocal is a
// normal number (the masses 1 and 0.5, the radius sum 4), else 0. Dividing
// by such a divisor and multiplying by this reciprocal give the same bits
// for every x: both are the exact x × 2^-k rounded once (overflow,
// underflow, zeros and infinities alike), and a not-a-number x comes
// through either as itself.
inline double exactReciprocal(double divisor) {
    constexpr std::uint64_t significandBits = (std::uint64_t{1} << 52) - 1;
    constexpr std::uint64_t signBit = std::uint64_t{1} << 63;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(divisor);
    const std::uint64_t exponent = (bits >> 52) & 0x7ff;
    if ((bits & significandBits) != 0 || exponent == 0 || exponent > 2045) return 0.0;
    return std::bit_cast<double>((bits & signBit) | ((2046 - exponent) << 52));
}

// One component of a semi-implicit Euler velocity update: the total force
// less damping × v, over the mass, times dt, added to the old velocity v.
// Value is double, or PackedVec2 for both components at once (each lane the
// same operations, with damping and dt the same in both lanes).
template <class Value>
inline Value eulerVelocity(Value totalForce, Value v, Value damping, double mass, Value dt) {
    return ((totalForce - damping * v) / mass) * dt + v;
}

}  // namespace evoball
