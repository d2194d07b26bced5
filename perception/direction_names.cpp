/*
 * Gives each direction code its wording as a string literal, in the order in which directionEntry
 * numbers its cases.
 */
#include "perception/direction_names.hpp"

namespace evoball {

// Case 7 returns ball minus self, so index 7 reads "towards the ball". A dropped string still
// compiles: later names shift down and the last pointer becomes null.
const std::array<const char*, directionCount> directionNames = {
    "+x of own view (towards own goal line)",
    "+y",
    "+x +y diagonal",
    "+x -y diagonal",
    "from the centre to self",
    "from the opponent to the centre",
    "from the ball to the centre",
    "towards the ball",
    "from the opponent to the ball",
    "from the opponent to self",
    "own velocity",
    "opponent's velocity",
    "ball's velocity",
    "own velocity relative to the ball",
    "own velocity relative to the opponent",
    "opponent's velocity relative to the ball",
};

}  // namespace evoball
