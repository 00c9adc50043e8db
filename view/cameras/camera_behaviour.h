#pragma once
// What every camera controller shares: the chase cameras, the helicopter camera's wall
// clearance, the garage camera's pivot, the crash shake. It sits on the Camera's own object or
// above it (a pivot the camera hangs from), moves its camera after every update (LateUpdate),
// so it films where things are this frame, and can cut straight to its spot (Snap).
#include "platform/core/object.h"

namespace eng {
class Camera;
}

namespace gearloft {

class CameraBehaviour : public eng::Behaviour {
public:
    // The Camera it moves: on its own object, else the first one under it; null without one.
    eng::Camera* camera() const;

    // Puts the camera where it wants to be at once, as after a cut; nothing by default.
    virtual void Snap() {}

protected:
    CameraBehaviour() = default;
};

}  // namespace gearloft
