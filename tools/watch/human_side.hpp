#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sim/controller.hpp"
#include "sim/vec2.hpp"

// A side that a person steers in evoball-watch: --red keys / --blue keys (the
// arrow keys or WASD) or --red mouse / --blue mouse (towards the pointer
// while a button is held).
namespace evoball {

enum class HumanInput { keys, mouse };

// The sources that name a person's side instead of a genotype.
inline constexpr const char* keysSource = "keys";
inline constexpr const char* mouseSource = "mouse";

// The input a source names, or nothing for a genotype source.
std::optional<HumanInput> humanInputOf(const std::string& source);

// What the person is doing now, as the window's callbacks record it.
struct HumanCommand {
    // The direction keys held: an arrow key or its WASD letter each.
    bool left = false, right = false, up = false, down = false;
    // A mouse button held, and the pointer in field units.
    bool buttonHeld = false;
    Vec2 pointer;
};

// Decides what the person asks for. Keys: one unit along each axis whose
// key is held (up is +y, the field's top), eight directions, no key or two
// opposite ones no force; mouse: from the player towards the pointer while
// a button is held, otherwise none. The step scales a non-zero force to the
// game's force like any other controller's.
class HumanController : public Controller {
public:
    HumanController(HumanInput input, const HumanCommand& command);
    void decide(Vec2& force, const Body& self, const Body& ball, const Body& opponent,
                Vec2 fieldSize, bool isRed) override;

private:
    HumanInput input;
    const HumanCommand* command;  // outlives the controller (the window's)
};

// Sets the held state of a direction key: an arrow (special is true, key a
// GLUT_KEY_ code) or w, a, s, d in either case. Returns whether the key is
// one of them.
bool setDirectionKey(HumanCommand& command, int key, bool special, bool held);

}  // namespace evoball
