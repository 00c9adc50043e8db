#pragma once
// What a crash asks of the camera: a short, stronger shake. The gameplay camera's shake derives
// from this and overrides CollisionAnimation(); CrashSound finds the first active one in the
// loaded scenes when it starts, and with none there is simply no shake.
#include "view/cameras/camera_behaviour.h"

namespace gearloft {

class CollisionShake : public CameraBehaviour {
public:
    virtual void CollisionAnimation() = 0;
};

}  // namespace gearloft
