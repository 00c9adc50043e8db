#pragma once
// What a crash asks of the camera: a short, stronger shake. The gameplay camera's shake derives
// from this and overrides CollisionAnimation(); a crash (CrashSound's trigger, the player's car
// hitting something) asks first() for it, and with none there is simply no shake.
#include "view/cameras/camera_behaviour.h"

namespace gearloft {

class CollisionShake : public CameraBehaviour {
public:
    virtual void CollisionAnimation() = 0;

    // The first one on an active object of the loaded scenes; null without one.
    static CollisionShake* first();
};

}  // namespace gearloft
