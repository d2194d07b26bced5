#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "sim/match_state.hpp"

namespace evoball {

// A controller that always answers the same force.
class FixedForceController : public Controller {
public:
    explicit FixedForceController(Vec2 answer) : answer(answer) {}
    void decide(Vec2& force, const Body&, const Body&, const Body&, Vec2, bool) override {
        force = answer;
    }

private:
    Vec2 answer;
};

// Step results print as their numbers in test messages.
inline std::ostream& operator<<(std::ostream& out, StepResult result) {
    return out << static_cast<int>(result);
}

// Bit pattern of a double, for exact comparisons that also tell -0 from +0.
inline std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Bits of every position and velocity, ball then red then blue.
inline std::array<std::uint64_t, 12> motionBits(const MatchState& match) {
    std::array<std::uint64_t, 12> bits{};
    int i = 0;
    for (const Body* body : {&match.ball, &match.red, &match.blue}) {
        bits[i++] = bitsOf(body->position.x);
        bits[i++] = bitsOf(body->position.y);
        bits[i++] = bitsOf(body->velocity.x);
        bits[i++] = bitsOf(body->velocity.y);
    }
    return bits;
}

// FNV-1a over a string of bytes: golden hashes of whole files.
inline std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// FNV-1a over the bits of every double of a match's dynamic state.
class StateHash {
public:
    void add(double value) {
        const std::uint64_t bits = bitsOf(value);
        for (int i = 0; i < 8; ++i) {
            hash ^= (bits >> (8 * i)) & 0xFFu;
            hash *= 0x100000001B3ull;
        }
    }
    void add(Vec2 v) {
        add(v.x);
        add(v.y);
    }
    void add(const Body& body) {
        add(body.position);
        add(body.velocity);
        add(body.mass);
    }
    void add(const MatchState& match) {
        add(match.ball);
        add(match.red);
        add(match.blue);
        add(match.redForce);
        add(match.blueForce);
    }
    std::uint64_t value() const { return hash; }

private:
    std::uint64_t hash = 0xCBF29CE484222325ull;
};

// A match without controllers on the default field, kicked off at a fixed second.
inline MatchState quietMatch(Random& random, std::uint32_t second = 1000) {
    MatchState match(nullptr, nullptr, random, CalendarClock::fixed(second));
    match.kickOff();
    return match;
}

}  // namespace evoball
