#pragma once
// A zoom on the Z key: the field of view eases to 30 degrees while it is held and back to 45
// when it is let go, a + (b - a) x t with t = frame time x 3.
#include "platform/core/object.h"

namespace eng {
class Camera;
}

namespace gearloft {

class CameraZoom : public eng::Behaviour {
public:
    static constexpr float kZoomed = 30, kNormal = 45, kRate = 3;

    eng::Ref<eng::Camera> Cam;  // the Camera on its own object when unset
    float FOW = 0;              // the field of view it eases to, degrees

    void Start() override;
    void Update() override;
};

}  // namespace gearloft
