// The feature and direction names must describe the values the perception
// writes at their index. Each name is paired here with its quantity computed
// independently from the bodies; the name, not the index, says which value
// the perception must hold there.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "perception/direction_names.hpp"
#include "perception/feature_names.hpp"
#include "tests/support/test_support.hpp"

using namespace evoball;

namespace {

struct Named {
    std::string name;
    double value;
};

struct NamedVector {
    std::string name;
    Vec2 value;
};

// The field belongs to the situation because its size differs between them, and isRed decides
// whether the expected values are taken from the bodies as they stand or from their mirror image.
struct Situation {
    Body self, ball, opponent;
    Vec2 field;
    bool isRed;
};

// Awkward values on a field that is not square, so that no two names share a
// value by accident (x against y, width against height).
const Situation situations[] = {
    {{{12.3, 45.6}, {1.1, -2.7}, 1}, {{50.01, 49.9}, {-0.3, 0.7}, 0.5},
     {{87.7, 51.3}, {-3.3, 0.1}, 1}, {120, 80}, true},
    {{{12.3, 45.6}, {1.1, -2.7}, 1}, {{50.01, 49.9}, {-0.3, 0.7}, 0.5},
     {{87.7, 51.3}, {-3.3, 0.1}, 1}, {120, 80}, false},
    {{{-3.1, 101.5}, {19.99, 0.333}, 1}, {{1.0 / 3, 2.0 / 3}, {7.7, -7.6}, 0.5},
     {{99.9, -0.5}, {0.25, 1e-9}, 1}, {100, 70}, false},
};

Vec2 minus(Vec2 a, Vec2 b) { return Vec2{a.x - b.x, a.y - b.y}; }

// The side's own view of a body: blue sees x mirrored.
Body viewed(Body b, const Situation& s) {
    // On the field 120 wide, blue sees a body at x = 12.3 at 120 - 12.3 = 107.7, and its x
    // velocity of 1.1 as -1.1; y is left alone. The body is a copy, so the table of situations
    // stays as it is.
    if (!s.isRed) {
        b.position.x = s.field.x - b.position.x;
        b.velocity.x = -b.velocity.x;
    }
    return b;
}

struct Quantities {
    std::vector<NamedVector> directions;  // by the direction names
    std::vector<Named> features;          // by the feature names
};

// Builds every expected value from the viewed bodies, without calling the perception. The
// directions come first because most features are lengths, components or products of them. The
// order in which features are added is free, since the tests look them up by name.
Quantities quantitiesOf(const Situation& s) {
    const Body self = viewed(s.self, s), ball = viewed(s.ball, s), opp = viewed(s.opponent, s);
    const double w = s.field.x, h = s.field.y;
    const Vec2 centre{w * 0.5, h * 0.5};
    Quantities q;
    // The order matters for the first ten entries: the table below takes entries 4 to 9 by
    // position. Moving one of them would pair a feature's name with another vector.
    q.directions = {
        {"+x of own view (towards own goal line)", {1, 0}},
        {"+y", {0, 1}},
        {"+x +y diagonal", {1, 1}},
        {"+x -y diagonal", {1, -1}},
        {"from the centre to self", minus(self.position, centre)},
        {"from the opponent to the centre", minus(centre, opp.position)},
        {"from the ball to the centre", minus(centre, ball.position)},
        {"towards the ball", minus(ball.position, self.position)},
        {"from the opponent to the ball", minus(ball.position, opp.position)},
        {"from the opponent to self", minus(self.position, opp.position)},
        {"own velocity", self.velocity},
        {"opponent's velocity", opp.velocity},
        {"ball's velocity", ball.velocity},
        {"own velocity relative to the ball", minus(self.velocity, ball.velocity)},
        {"own velocity relative to the opponent", minus(self.velocity, opp.velocity)},
        {"opponent's velocity relative to the ball", minus(opp.velocity, ball.velocity)},
    };
    // The same twelve vectors as the features name them: length, then short form.
    const struct {
        // The first text is a complete feature name; the second is a piece from which the names of
        // components and products are put together.
        const char* length;
        const char* shortName;
        Vec2 value;
    } vectors[] = {
        {"distance from the centre to self", "(self - centre)", q.directions[4].value},
        {"distance from the opponent to the centre", "(centre - opponent)", q.directions[5].value},
        {"distance from the ball to the centre", "(centre - ball)", q.directions[6].value},
        {"distance from self to the ball", "(ball - self)", q.directions[7].value},
        {"distance from the opponent to the ball", "(ball - opponent)", q.directions[8].value},
        {"distance between the players", "(self - opponent)", q.directions[9].value},
        {"own speed", "own velocity", self.velocity},
        {"opponent's speed", "opponent's velocity", opp.velocity},
        {"ball's speed", "ball's velocity", ball.velocity},
        {"own speed relative to the ball", "(own velocity - ball's velocity)",
         minus(self.velocity, ball.velocity)},
        {"own speed relative to the opponent", "(own velocity - opponent's velocity)",
         minus(self.velocity, opp.velocity)},
        {"opponent's speed relative to the ball", "(opponent's velocity - ball's velocity)",
         minus(opp.velocity, ball.velocity)},
    };
    auto& f = q.features;
    // Three features for each vector, 12 x 3 = 36 in all.
    for (const auto& v : vectors) {
        // Written out rather than with std::hypot, which may round differently; the tests compare
        // bits.
        f.push_back({v.length, std::sqrt(v.value.x * v.value.x + v.value.y * v.value.y)});
        f.push_back({std::string(v.shortName) + " along x", v.value.x});
        f.push_back({std::string(v.shortName) + " along y", v.value.y});
    }
    // Each pair once, with i below j: 12 x 11 / 2 = 66 pairs, less the one skipped, gives 65
    // products.
    for (int i = 0; i < 12; ++i) {
        for (int j = i + 1; j < 12; ++j) {
            if (i == 5 && j == 11) continue;  // (self - opponent) has no product with the last
            const Vec2 a = vectors[i].value, b = vectors[j].value;
            // For i = 3 and j = 6 the name is "(ball - self) . own velocity".
            f.push_back({std::string(vectors[i].shortName) + " . " + vectors[j].shortName,
                         a.x * b.x + a.y * b.y});
        }
    }
    const struct {
        const char* who;
        Vec2 at;
    } bodies[] = {{"own", self.position}, {"opponent's", opp.position}, {"ball's", ball.position}};
    // Four features for each body, 12 in all. The distance to the far edge is taken from the
    // viewed position: for blue, w - (w - x) need not round back to the bits of x, so the original
    // x cannot stand in for it.
    for (const auto& b : bodies) {
        const std::string who = b.who;
        f.push_back({who + " y position", b.at.y});
        f.push_back({"field height - " + who + " y position", h - b.at.y});
        f.push_back({who + " x position", b.at.x});
        f.push_back({"field width - " + who + " x position", w - b.at.x});
    }
    const struct {
        const char* words;
        // The words are kept beside the factor because std::to_string(0.3) would give "0.300000",
        // which is not how the names are written.
        double factor;
    } multiples[] = {{"5", 5}, {"3", 3}, {"0.3", 0.3}, {"0.1", 0.1}, {"0.03", 0.03}, {"0.01", 0.01}};
    for (const auto& m : multiples) {
        f.push_back({std::string(m.words) + " x field width", m.factor * w});
        f.push_back({std::string(m.words) + " x field height", m.factor * h});
    }
    // With these three the total is 36 + 65 + 12 + 12 + 3 = 128, which the feature test checks
    // against featureCount.
    f.push_back({"field width x field height", w * h});
    f.push_back({"field width / field height", w / h});
    f.push_back({"zero", 0.0});
    return q;
}

template <std::size_t n>
int indexOf(const std::array<const char*, n>& names, const std::string& name) {
    // Compares the text, not the pointers, and returns the first match. If two entries had the
    // same name, the later index would stay unused and the count of uses would show it.
    for (std::size_t i = 0; i < n; ++i) {
        if (name == names[i]) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// Looks up each expected name and compares the value at the index found. Equal sizes together with
// one use of each index make the names and the expected quantities match one to one.
TEST(Names, EveryFeatureNameDescribesTheValueAtItsIndex) {
    for (const Situation& s : situations) {
        FeatureVector features{};
        DirectionTable directions{};
        computeFeatures(features, directions, s.self, s.ball, s.opponent, s.field, s.isRed);
        const Quantities q = quantitiesOf(s);
        ASSERT_EQ(q.features.size(), static_cast<std::size_t>(featureCount));
        std::array<int, featureCount> uses{};
        for (const Named& expected : q.features) {
            const int i = indexOf(featureNames, expected.name);
            // Must stop the test here: -1 would otherwise index the arrays below.
            ASSERT_GE(i, 0) << "no feature is named \"" << expected.name << "\"";
            ++uses[i];
            // Bits rather than numbers, so a zero of the wrong sign or a sum rounded in another
            // way fails too.
            EXPECT_EQ(bitsOf(features[i]), bitsOf(expected.value))
                << "feature " << i << " \"" << expected.name << "\", red " << s.isRed;
        }
        // A count of 0 is a name with no expected quantity; a count of 2 is a quantity listed
        // twice, or a name the table holds more than once.
        for (int i = 0; i < featureCount; ++i) EXPECT_EQ(uses[i], 1) << featureNames[i];
    }
}

TEST(Names, EveryDirectionNameDescribesTheEntryAtItsIndex) {
    for (const Situation& s : situations) {
        FeatureVector features{};
        DirectionTable directions{};
        computeFeatures(features, directions, s.self, s.ball, s.opponent, s.field, s.isRed);
        const Quantities q = quantitiesOf(s);
        // No size is compared in this test, and the counts make up for it: a missing expectation
        // leaves a 0, and an extra one either finds no name or raises a count to 2.
        std::array<int, directionCount> uses{};
        for (const NamedVector& expected : q.directions) {
            const int i = indexOf(directionNames, expected.name);
            ASSERT_GE(i, 0) << "no direction is named \"" << expected.name << "\"";
            ++uses[i];
            EXPECT_EQ(bitsOf(directions[i].x), bitsOf(expected.value.x)) << expected.name;
            EXPECT_EQ(bitsOf(directions[i].y), bitsOf(expected.value.y)) << expected.name;
        }
        for (int i = 0; i < directionCount; ++i) EXPECT_EQ(uses[i], 1) << directionNames[i];
    }
}
