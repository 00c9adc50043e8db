#pragma once
// The window's input: SDL's keyboard, mouse and game-controller events fed to the input layer.
// The mouse is also one finger (id 0) for the touch-controls layer and the orbit camera.
#include <SDL.h>

#include <optional>

#include "platform/input/key_code.h"

namespace eng::sdl_input {

std::optional<KeyCode> keyFromScancode(SDL_Scancode s);
std::optional<KeyCode> keyFromControllerButton(Uint8 button);

class Feed {
public:
    ~Feed();
    // windowHeight turns SDL's top-down rows into bottom-up screen points. keys false: the
    // keyboard is busy with a text box or the console, so key presses stay out of the game.
    void handle(const SDL_Event& e, int windowHeight, bool keys = true);
    // Everything held lets go, as when the window loses focus.
    void releaseAll();
    int controllers() const { return int(open_.size()); }

private:
    void setTouch(int phase, float x, float y);
    struct Pad {
        SDL_JoystickID id;
        SDL_GameController* controller;
    };
    std::vector<Pad> open_;
    bool touching_ = false;
    float lastX_ = 0, lastY_ = 0;
    unsigned long long lastTouchMs_ = 0;  // when the mouse finger last changed
};

}  // namespace eng::sdl_input
