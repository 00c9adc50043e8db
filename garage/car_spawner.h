#pragma once
// A driving scene's start: the car chosen in the garage catalogue is copied onto the spawner's
// spot, and a key toggles the pause panel. Beside it, the turntable's rotation setting.
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/input/key_code.h"

namespace gearloft {

class CarSpawner : public eng::Behaviour {
public:
    int ObjToSpawn = 0;
    eng::Ref<eng::Transform> SpawnPoint;
    std::vector<eng::Ref<eng::GameObject>> ObjSelected;  // car templates by catalogue index
    eng::KeyCode PauseKeyCode = eng::KeyCode::Escape;
    bool IsGamePaused = false;
    eng::Ref<eng::GameObject> PauseUI;

    void Start() override;
    void Update() override;

    // Shows or hides the pause panel; the time scale is left alone.
    void PauseTheGame();
    // Straight to the scene, without a loading screen.
    void Back(std::string lev);
};

// The turntable's setting; the turntable does nothing with it each frame.
class CarContainerAnimation : public eng::Behaviour {
public:
    float RotationIntensity = 0.5f;
};

}  // namespace gearloft
