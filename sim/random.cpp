/*
 * Builds one shared generator on first call; later callers continue its sequence.
 */
#include "sim/random.hpp"

namespace evoball {

Random& processRandom() {
    static Random random;
    return random;
}

}  // namespace evoball
