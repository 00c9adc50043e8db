#pragma once
// Turns its object to face a target: each physics step it turns towards the orientation that
// looks from its position at the target's, at t = SmoothTime x step length (spherical).
#include "platform/core/object.h"

namespace gearloft {

class LookTarget : public eng::Behaviour {
public:
    eng::Ref<eng::GameObject> Target;
    float SmoothTime = 3;  // easing rate per second

    void FixedUpdate() override;
};

}  // namespace gearloft
