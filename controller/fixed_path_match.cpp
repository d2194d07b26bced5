/*
 * Builds the viewer's starting match: two file-based controllers, moved into a MatchState together
 * with the generator and clock they were made with.
 */
#include "controller/fixed_path_match.hpp"

#include <memory>
#include <new>
#include <utility>

#include "controller/genotype_controller.hpp"

namespace evoball {

MatchState fixedPathMatch() {
    Random& random = processRandom();
    const CalendarClock clock = CalendarClock::real();
    // Only a failed allocation gives null here; an exception from the constructor would still
    // propagate.
    std::unique_ptr<Controller> red(new (std::nothrow)
                                        GenotypeController(redGenotypePath, random, clock));
    std::unique_ptr<Controller> blue(new (std::nothrow)
                                         GenotypeController(blueGenotypePath, random, clock));
    return MatchState(std::move(red), std::move(blue), random, clock);
}

}  // namespace evoball
