/*
 * Turns the keys or pointer a person holds into the force on one player. The window's callbacks
 * write a HumanCommand, the direction keys through setDirectionKey, and decide reads it afresh
 * through a pointer at each call. A key pressed or released between two steps therefore counts
 * from the next step on.
 */
#include "tools/watch/human_side.hpp"

#include <GL/freeglut.h>

namespace evoball {

std::optional<HumanInput> humanInputOf(const std::string& source) {
    if (source == keysSource) return HumanInput::keys;
    if (source == mouseSource) return HumanInput::mouse;
    return std::nullopt;
}

HumanController::HumanController(HumanInput how, const HumanCommand& now)
    : input(how), command(&now) {}

void HumanController::decide(Vec2& force, const Body& self, const Body&, const Body&, Vec2, bool) {
    if (input == HumanInput::keys) {
        // Opposite keys cancel: right and up give (1, 1), left and right together give x = 0.
        force.set((command->right ? 1.0 : 0.0) - (command->left ? 1.0 : 0.0),
                  (command->up ? 1.0 : 0.0) - (command->down ? 1.0 : 0.0));
        return;
    }
    if (!command->buttonHeld) {
        force.zero();
        return;
    }
    // With the pointer at (60, 40) and the player at (50, 50) this is (10, -10).
    force.set(command->pointer.x - self.position.x, command->pointer.y - self.position.y);
}

bool setDirectionKey(HumanCommand& command, int key, bool special, bool held) {
    bool* flag = nullptr;
    if (special) {
        if (key == GLUT_KEY_LEFT) flag = &command.left;
        if (key == GLUT_KEY_RIGHT) flag = &command.right;
        if (key == GLUT_KEY_UP) flag = &command.up;
        if (key == GLUT_KEY_DOWN) flag = &command.down;
    } else {
        switch (key) {
            case 'a': case 'A': flag = &command.left; break;
            case 'd': case 'D': flag = &command.right; break;
            case 'w': case 'W': flag = &command.up; break;
            case 's': case 'S': flag = &command.down; break;
            default: break;
        }
    }
    // The command stays untouched, so keyboard and special can go on to treat the key as a
    // shortcut.
    if (flag == nullptr) return false;
    *flag = held;
    return true;
}

}  // namespace evoball
