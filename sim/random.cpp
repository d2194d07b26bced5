#include "sim/random.hpp"

Random& processRandom() {
    static Random random;
    return random;
}
