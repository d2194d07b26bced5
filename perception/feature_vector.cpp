#include "perception/feature_vector.hpp"

#include <cmath>

namespace evoball {

namespace {

// A body's distances to the four edges in the side's view.
double* writeEdgeDistances(double* out, Vec2 position, Vec2 fieldSize) {
    for (int edge = 0; edge < 4; ++edge) *out++ = edgeDistance(position, fieldSize, edge);
    return out;
}

}  // namespace

// Each field feature is one rounded product or quotient of the factor as
// written: 0.3, 0.1, 0.03 and 0.01 are not binary fractions, so a factor
// written differently (w / 10 for 0.1 * w) changes these bits and every match
// whose rules read them.
FieldFeatures fieldFeatures(Vec2 fieldSize) {
    const double w = fieldSize.x;
    const double h = fieldSize.y;
    return FieldFeatures{5 * w,    5 * h,    3 * w,     3 * h,     0.3 * w,
                         0.3 * h,  0.1 * w,  0.1 * h,   0.03 * w,  0.03 * h,
                         0.01 * w, 0.01 * h, w * h,     w / h,     0.0};
}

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
    for (int k = firstDescribedDirection; k < directionCount; ++k) {
        *out++ = lengthOf(d[k]);
    }
    out = writeEdgeDistances(out, selfAt, fieldSize);
    out = writeEdgeDistances(out, opponentAt, fieldSize);
    out = writeEdgeDistances(out, ballAt, fieldSize);
    // Each dot product is x × x + y × y, products rounded before the sum.
    double xs[directionCount];
    double ys[directionCount];
    for (int k = 0; k < directionCount; ++k) {
        xs[k] = d[k].x;
        ys[k] = d[k].y;
    }
#pragma GCC unroll 65
    for (const EntryPair& pair : dotProductPairs) {
        const double px = xs[pair.first] * xs[pair.second];
        const double py = ys[pair.first] * ys[pair.second];
        *out++ = px + py;
    }
    for (int k = firstDescribedDirection; k < directionCount; ++k) {
        *out++ = d[k].x;
        *out++ = d[k].y;
    }
    const FieldFeatures field = fieldFeatures(fieldSize);
    for (const double value : field) *out++ = value;
}

}  // namespace evoball
