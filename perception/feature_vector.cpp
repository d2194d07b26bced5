#include "perception/feature_vector.hpp"

#include <cmath>

namespace {

// Index of the first direction entry that features describe.
constexpr int firstDescribed = 4;

// A body's distances to the four edges in the side's view: p.y, H − p.y,
// p.x, W − p.x.
double* writeEdgeDistances(double* out, Vec2 position, Vec2 fieldSize) {
    out[0] = position.y;
    out[1] = fieldSize.y - position.y;
    out[2] = position.x;
    out[3] = fieldSize.x - position.x;
    return out + 4;
}

}  // namespace

void computeFeatures(FeatureVector& features, DirectionTable& directions, Body self, Body ball,
                     Body opponent, Vec2 fieldSize, bool isRed) {
    computeDirections(directions, self, ball, opponent, fieldSize, isRed);
    const Vec2 selfAt = sideView(self, fieldSize.x, isRed).position;
    const Vec2 ballAt = sideView(ball, fieldSize.x, isRed).position;
    const Vec2 opponentAt = sideView(opponent, fieldSize.x, isRed).position;
    // A local copy: the features are written through a pointer that the
    // compiler cannot tell apart from the table, which would force a reload
    // of every entry after every store.
    const DirectionTable d = directions;

    double* out = features.data();
    for (int k = firstDescribed; k < directionCount; ++k) {
        *out++ = std::sqrt(d[k].x * d[k].x + d[k].y * d[k].y);
    }
    out = writeEdgeDistances(out, selfAt, fieldSize);
    out = writeEdgeDistances(out, opponentAt, fieldSize);
    out = writeEdgeDistances(out, ballAt, fieldSize);
    // Pairs i < j of entries 4 to 15, by i then j; the pair (9, 15) has no
    // feature, which keeps the vector at 128 entries. Each dot product is
    // x × x + y × y, products rounded before the sum.
    double xs[directionCount];
    double ys[directionCount];
    for (int k = 0; k < directionCount; ++k) {
        xs[k] = d[k].x;
        ys[k] = d[k].y;
    }
#pragma GCC unroll 16
    for (int i = firstDescribed; i < directionCount; ++i) {
#pragma GCC unroll 16
        for (int j = i + 1; j < directionCount; ++j) {
            if (i == 9 && j == 15) continue;
            const double px = xs[i] * xs[j];
            const double py = ys[i] * ys[j];
            *out++ = px + py;
        }
    }
    for (int k = firstDescribed; k < directionCount; ++k) {
        *out++ = d[k].x;
        *out++ = d[k].y;
    }
    const double w = fieldSize.x;
    const double h = fieldSize.y;
    *out++ = 5 * w;
    *out++ = 5 * h;
    *out++ = 3 * w;
    *out++ = 3 * h;
    *out++ = 0.3 * w;
    *out++ = 0.3 * h;
    *out++ = 0.1 * w;
    *out++ = 0.1 * h;
    *out++ = 0.03 * w;
    *out++ = 0.03 * h;
    *out++ = 0.01 * w;
    *out++ = 0.01 * h;
    *out++ = w * h;
    *out++ = w / h;
    *out = 0.0;
}
