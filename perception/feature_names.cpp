/*
 * Supplies the readable wording for the numbers that computeFeatures produces, as a constant table
 * looked up by feature code. Nothing is computed here: the link between a name and its value is
 * position alone, so the strings have to follow the order in which computeFeatures advances its
 * output pointer, which featureRecipe also decodes. The subtractions in the names follow the
 * operand order of directionEntry, so that a reader can tell the sign of a dot product or
 * component from its name. The include also matters for linkage: its extern declaration makes this
 * const array visible to other source files.
 */
#include "perception/feature_names.hpp"

namespace evoball {

// To check a name, work from its code. Code 18 is offset 6 from firstEdgeFeature: 6 / 4 = 1 is the
// opponent and 6 % 4 = 2 is p.x. Entry 7 (ball - self) has its length at 0 + 7 - 4 = 3 and its x
// component at 89 + 2 * 3 = 95. Its dot products start at 24 + 11 + 10 + 9 = 54, after those led
// by entries 4, 5 and 6, so the pair (7, 12) is 58. The trailing numbers are not checked by the
// compiler: a missing string or comma shifts every later name and leaves a null pointer at 127,
// while an extra string fails to compile.
const std::array<const char*, featureCount> featureNames = {
    // Lengths of direction entries 4 to 15.
    "distance from the centre to self",  // 0
    "distance from the opponent to the centre",  // 1
    "distance from the ball to the centre",  // 2
    "distance from self to the ball",  // 3
    "distance from the opponent to the ball",  // 4
    "distance between the players",  // 5
    "own speed",  // 6
    "opponent's speed",  // 7
    "ball's speed",  // 8
    "own speed relative to the ball",  // 9
    "own speed relative to the opponent",  // 10
    "opponent's speed relative to the ball",  // 11
    // Each body's distances to the edges y = 0, y = H, x = 0 and x = W.
    "own y position",  // 12
    "field height - own y position",  // 13
    "own x position",  // 14
    "field width - own x position",  // 15
    "opponent's y position",  // 16
    "field height - opponent's y position",  // 17
    "opponent's x position",  // 18
    "field width - opponent's x position",  // 19
    "ball's y position",  // 20
    "field height - ball's y position",  // 21
    "ball's x position",  // 22
    "field width - ball's x position",  // 23
    // Dot products of entries i < j, by i then j, without the pair (9, 15).
    "(self - centre) . (centre - opponent)",  // 24
    "(self - centre) . (centre - ball)",  // 25
    "(self - centre) . (ball - self)",  // 26
    "(self - centre) . (ball - opponent)",  // 27
    "(self - centre) . (self - opponent)",  // 28
    "(self - centre) . own velocity",  // 29
    "(self - centre) . opponent's velocity",  // 30
    "(self - centre) . ball's velocity",  // 31
    "(self - centre) . (own velocity - ball's velocity)",  // 32
    "(self - centre) . (own velocity - opponent's velocity)",  // 33
    "(self - centre) . (opponent's velocity - ball's velocity)",  // 34
    "(centre - opponent) . (centre - ball)",  // 35
    "(centre - opponent) . (ball - self)",  // 36
    "(centre - opponent) . (ball - opponent)",  // 37
    "(centre - opponent) . (self - opponent)",  // 38
    "(centre - opponent) . own velocity",  // 39
    "(centre - opponent) . opponent's velocity",  // 40
    "(centre - opponent) . ball's velocity",  // 41
    "(centre - opponent) . (own velocity - ball's velocity)",  // 42
    "(centre - opponent) . (own velocity - opponent's velocity)",  // 43
    "(centre - opponent) . (opponent's velocity - ball's velocity)",  // 44
    "(centre - ball) . (ball - self)",  // 45
    "(centre - ball) . (ball - opponent)",  // 46
    "(centre - ball) . (self - opponent)",  // 47
    "(centre - ball) . own velocity",  // 48
    "(centre - ball) . opponent's velocity",  // 49
    "(centre - ball) . ball's velocity",  // 50
    "(centre - ball) . (own velocity - ball's velocity)",  // 51
    "(centre - ball) . (own velocity - opponent's velocity)",  // 52
    "(centre - ball) . (opponent's velocity - ball's velocity)",  // 53
    "(ball - self) . (ball - opponent)",  // 54
    "(ball - self) . (self - opponent)",  // 55
    "(ball - self) . own velocity",  // 56
    "(ball - self) . opponent's velocity",  // 57
    "(ball - self) . ball's velocity",  // 58
    "(ball - self) . (own velocity - ball's velocity)",  // 59
    "(ball - self) . (own velocity - opponent's velocity)",  // 60
    "(ball - self) . (opponent's velocity - ball's velocity)",  // 61
    "(ball - opponent) . (self - opponent)",  // 62
    "(ball - opponent) . own velocity",  // 63
    "(ball - opponent) . opponent's velocity",  // 64
    "(ball - opponent) . ball's velocity",  // 65
    "(ball - opponent) . (own velocity - ball's velocity)",  // 66
    "(ball - opponent) . (own velocity - opponent's velocity)",  // 67
    "(ball - opponent) . (opponent's velocity - ball's velocity)",  // 68
    "(self - opponent) . own velocity",  // 69
    "(self - opponent) . opponent's velocity",  // 70
    "(self - opponent) . ball's velocity",  // 71
    "(self - opponent) . (own velocity - ball's velocity)",  // 72
    "(self - opponent) . (own velocity - opponent's velocity)",  // 73
    "own velocity . opponent's velocity",  // 74
    "own velocity . ball's velocity",  // 75
    "own velocity . (own velocity - ball's velocity)",  // 76
    "own velocity . (own velocity - opponent's velocity)",  // 77
    "own velocity . (opponent's velocity - ball's velocity)",  // 78
    "opponent's velocity . ball's velocity",  // 79
    "opponent's velocity . (own velocity - ball's velocity)",  // 80
    "opponent's velocity . (own velocity - opponent's velocity)",  // 81
    "opponent's velocity . (opponent's velocity - ball's velocity)",  // 82
    "ball's velocity . (own velocity - ball's velocity)",  // 83
    "ball's velocity . (own velocity - opponent's velocity)",  // 84
    "ball's velocity . (opponent's velocity - ball's velocity)",  // 85
    "(own velocity - ball's velocity) . (own velocity - opponent's velocity)",  // 86
    "(own velocity - ball's velocity) . (opponent's velocity - ball's velocity)",  // 87
    "(own velocity - opponent's velocity) . (opponent's velocity - ball's velocity)",  // 88
    // Components of entries 4 to 15.
    "(self - centre) along x",  // 89
    "(self - centre) along y",  // 90
    "(centre - opponent) along x",  // 91
    "(centre - opponent) along y",  // 92
    "(centre - ball) along x",  // 93
    "(centre - ball) along y",  // 94
    "(ball - self) along x",  // 95
    "(ball - self) along y",  // 96
    "(ball - opponent) along x",  // 97
    "(ball - opponent) along y",  // 98
    "(self - opponent) along x",  // 99
    "(self - opponent) along y",  // 100
    "own velocity along x",  // 101
    "own velocity along y",  // 102
    "opponent's velocity along x",  // 103
    "opponent's velocity along y",  // 104
    "ball's velocity along x",  // 105
    "ball's velocity along y",  // 106
    "(own velocity - ball's velocity) along x",  // 107
    "(own velocity - ball's velocity) along y",  // 108
    "(own velocity - opponent's velocity) along x",  // 109
    "(own velocity - opponent's velocity) along y",  // 110
    "(opponent's velocity - ball's velocity) along x",  // 111
    "(opponent's velocity - ball's velocity) along y",  // 112
    // Multiples of the field size, and the constant 0.
    "5 x field width",  // 113
    "5 x field height",  // 114
    "3 x field width",  // 115
    "3 x field height",  // 116
    "0.3 x field width",  // 117
    "0.3 x field height",  // 118
    "0.1 x field width",  // 119
    "0.1 x field height",  // 120
    "0.03 x field width",  // 121
    "0.03 x field height",  // 122
    "0.01 x field width",  // 123
    "0.01 x field height",  // 124
    "field width x field height",  // 125
    "field width / field height",  // 126
    "zero",  // 127
};

}  // namespace evoball
