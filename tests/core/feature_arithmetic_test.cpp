// The perception's arithmetic to the last bit: all 16 directions and all 128
// features written out from their definitions and compared bit for bit, for
// both sides. The field is 88.4 x 49.6, whose multiples tell 0.3 W from
// W × 3 / 10, 0.1 W from W / 10, 0.03 W from 3 W / 100 and 0.01 W from
// W / 100 (and the same for H), and W / H from H / W; every body moves, so
// no entry is zero and no difference can have its operands swapped unseen.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "perception/feature_vector.hpp"
#include "tests/support/test_support.hpp"

using namespace evoball;

namespace {

const Vec2 field{88.4, 49.6};

struct Situation {
    Body self, ball, opponent;
};

const Situation situations[] = {
    {{{12.3, 45.6}, {1.1, -2.7}, 1}, {{50.01, 29.9}, {-0.3, 0.7}, 0.5},
     {{77.7, 11.3}, {-3.3, 0.1}, 1}},
    {{{-3.1, 51.5}, {19.99, 0.333}, 1}, {{1.0 / 3, 2.0 / 3}, {7.7, -7.7}, 0.5},
     {{88.3, -0.5}, {-6.25, 1e-3}, 1}},
    {{{61.75, 24.8}, {-0.125, 3.5}, 1}, {{44.2, 24.8}, {2.2, -1.1}, 0.5},
     {{30.1, 40.9}, {0.9, 2.3}, 1}},
};

// A body as the side sees it: blue sees x as W - x and vx as -vx.
Vec2 seenPosition(const Body& b, bool isRed) {
    return isRed ? b.position : Vec2{field.x - b.position.x, b.position.y};
}
Vec2 seenVelocity(const Body& b, bool isRed) {
    return isRed ? b.velocity : Vec2{-b.velocity.x, b.velocity.y};
}

std::vector<Vec2> directionsFromTheRules(const Situation& s, bool isRed) {
    const Vec2 c{field.x * 0.5, field.y * 0.5};
    const Vec2 ps = seenPosition(s.self, isRed), pb = seenPosition(s.ball, isRed);
    const Vec2 po = seenPosition(s.opponent, isRed);
    const Vec2 vs = seenVelocity(s.self, isRed), vb = seenVelocity(s.ball, isRed);
    const Vec2 vo = seenVelocity(s.opponent, isRed);
    return {{1, 0},
            {0, 1},
            {1, 1},
            {1, -1},
            {ps.x - c.x, ps.y - c.y},
            {c.x - po.x, c.y - po.y},
            {c.x - pb.x, c.y - pb.y},
            {pb.x - ps.x, pb.y - ps.y},
            {pb.x - po.x, pb.y - po.y},
            {ps.x - po.x, ps.y - po.y},
            vs,
            vo,
            vb,
            {vs.x - vb.x, vs.y - vb.y},
            {vs.x - vo.x, vs.y - vo.y},
            {vo.x - vb.x, vo.y - vb.y}};
}

std::vector<double> featuresFromTheRules(const Situation& s, bool isRed) {
    const std::vector<Vec2> d = directionsFromTheRules(s, isRed);
    const double W = field.x, H = field.y;
    std::vector<double> f;
    for (int k = 4; k <= 15; ++k) f.push_back(std::sqrt(d[k].x * d[k].x + d[k].y * d[k].y));
    for (const Body* body : {&s.self, &s.opponent, &s.ball}) {
        const Vec2 p = seenPosition(*body, isRed);
        f.insert(f.end(), {p.y, H - p.y, p.x, W - p.x});
    }
    for (int i = 4; i <= 15; ++i) {
        for (int j = i + 1; j <= 15; ++j) {
            if (i == 9 && j == 15) continue;
            const double xx = d[i].x * d[j].x;
            const double yy = d[i].y * d[j].y;
            f.push_back(xx + yy);
        }
    }
    for (int k = 4; k <= 15; ++k) f.insert(f.end(), {d[k].x, d[k].y});
    f.insert(f.end(), {5 * W, 5 * H, 3 * W, 3 * H, 0.3 * W, 0.3 * H, 0.1 * W, 0.1 * H, 0.03 * W,
                       0.03 * H, 0.01 * W, 0.01 * H, W * H, W / H, 0.0});
    return f;
}

}  // namespace

TEST(FeatureArithmetic, EveryDirectionAndFeatureToTheLastBit) {
    for (const Situation& s : situations) {
        for (bool isRed : {true, false}) {
            SCOPED_TRACE(isRed ? "red" : "blue");
            DirectionTable directions{};
            FeatureVector features{};
            computeFeatures(features, directions, s.self, s.ball, s.opponent, field, isRed);
            const std::vector<Vec2> d = directionsFromTheRules(s, isRed);
            for (int k = 0; k < directionCount; ++k) {
                EXPECT_EQ(bitsOf(directions[k].x), bitsOf(d[k].x)) << "entry " << k;
                EXPECT_EQ(bitsOf(directions[k].y), bitsOf(d[k].y)) << "entry " << k;
            }
            const std::vector<double> f = featuresFromTheRules(s, isRed);
            ASSERT_EQ(f.size(), static_cast<std::size_t>(featureCount));
            for (int i = 0; i < featureCount; ++i) {
                EXPECT_EQ(bitsOf(features[i]), bitsOf(f[i])) << "feature " << i << ": "
                                                             << features[i] << " vs " << f[i];
            }
        }
    }
}

// No product is fused with the sum it goes into: in the first situation, for
// red, a fused multiply-add in either order would change these three
// features. Their bits come from a model that rounds every operation on its
// own, computed outside this code.
TEST(FeatureArithmetic, NoProductIsFusedWithItsSum) {
    const Situation& s = situations[0];
    DirectionTable directions{};
    FeatureVector features{};
    computeFeatures(features, directions, s.self, s.ball, s.opponent, field, true);
    EXPECT_EQ(bitsOf(features[10]), bitsOf(0x1.4dc87d61451dap+2));  // |d14|
    EXPECT_EQ(bitsOf(features[29]), bitsOf(-0x1.6d00000000000p+6));  // d4·d10
    EXPECT_EQ(bitsOf(features[38]), bitsOf(0x1.4bbe666666666p+11));  // d5·d9
}
