/*
 * Builds one side's view of the three bodies, then derives the whole direction table from it.
 */
#include "perception/direction_table.hpp"

namespace evoball {

void computeDirections(DirectionTable& directions, Body self, Body ball, Body opponent,
                       Vec2 fieldSize, bool isRed) {
    // Mirroring comes before any subtraction, so blue's differences flip in x too; the centre
    // needs no mirroring, since W − W/2 is W/2.
    fillDirections(directions, viewOf(self, ball, opponent, fieldSize.x, isRed), fieldSize);
}

}  // namespace evoball
