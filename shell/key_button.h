#pragma once
// Presses its on-screen button when the named input button goes down (E gets in, P pauses), so
// a key does exactly what the button does and nothing the button would not. The button's label
// shows the key. No press while a pop-up is up (the key belongs to it), nor while the world is
// paused unless the button is the pause menu's own.
#include <string>

#include "platform/core/object.h"

namespace gearloft {

class KeyButton : public eng::Behaviour {
public:
    std::string button;  // an input button name ("GetInOut", "Pause")
    bool whilePaused = false;
    void Start() override;
    void Update() override;
};

}  // namespace gearloft
