#pragma once
// Keyboard shortcuts for desktop builds and testing: change scene, restart, quit.
#include <string>

#include "platform/core/object.h"
#include "platform/input/key_code.h"

namespace gearloft {

class ChangeSceneWithReturn : public eng::Behaviour {
public:
    std::string scene;
    void Update() override;
};

class RestartScene : public eng::Behaviour {
public:
    eng::KeyCode RestartKey = eng::KeyCode::R;
    std::string Scene;
    void Update() override;
};

class Quit : public eng::Behaviour {
public:
    eng::KeyCode esc = eng::KeyCode::None;
    void Update() override;
};

}  // namespace gearloft
