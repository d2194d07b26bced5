#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "farm/match_stream.hpp"
#include "tools/evolve/evolution_state.hpp"

// A run's generations played without a pause between them. The next
// generation's matches are planned before this one's results are in (no
// draw depends on them), and each begins as soon as both its players are
// known: a bred child once every contestant of its tournaments has played
// all its matches, an older champion or a sparring partner at once, the
// elites and this generation's champion when the generation ends. So while
// the last of a generation's matches play, the cores already play the
// next one's, and every result is the same as when generations are played
// one batch after another.
namespace evoball {

struct GenerationHooks {
    // Called about every `interval` seconds while a generation plays, with
    // its number and the matches of it played so far.
    std::function<void(std::int64_t generation, std::size_t played)> playing;
    double interval = 0.25;
    // Called when a generation of a lineage has ended and the state holds
    // its record, once the next one's matches are in play; it may write the
    // state out.
    std::function<void(std::int64_t lineage, const GenerationRecord& record)> ended;
};

// Matches a stream must hold at once for playGenerations: two generations'
// and a panel row's of every lineage.
std::size_t overlapCapacity(const EvolutionState& state);

// Plays the generations and panel rows of every lineage of `state` up to
// generationsTotal, all on the one stream, and leaves the state as playing
// them batch by batch (planBatch and concludeBatch) would. If a hook throws, the stream is stopped and the
// exception passed on.
void playGenerations(EvolutionState& state, std::int64_t generationsTotal, MatchStream& stream,
                     const GenerationHooks& hooks);

}  // namespace evoball
