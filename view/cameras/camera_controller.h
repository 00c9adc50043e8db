#pragma once
// A plain follow rig: each frame it eases to the position of the object tagged "Player"
// (looked up every frame, so it follows whoever carries the tag) and turns towards the world's
// forward orientation, both at t = FollowIntensity x frame time. Hang the Camera under it at
// the offset it should film from. With no player shown it stays where it is, and it cuts to
// the player when one is shown again (back on foot after a ride).
#include "platform/core/object.h"
#include "view/cameras/camera_behaviour.h"

namespace gearloft {

class CameraController : public CameraBehaviour {
public:
    static constexpr const char* kTargetTag = "Player";

    eng::Ref<eng::GameObject> Target;  // the player, found again every frame
    float FollowIntensity = 3;         // easing rate per second

    void Update() override;
    // On the player at once, facing world forward, as after a cut.
    void Snap() override;
};

}  // namespace gearloft
