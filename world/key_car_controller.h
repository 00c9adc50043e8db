#pragma once
// Moves its object with the W, S, A and D keys, a fixed step per frame: a toy car for scenes
// that need no physics.
#include "platform/core/object.h"

namespace gearloft {

class CarController : public eng::Behaviour {
public:
    float CarMaxSpeed = 0.1f;     // units a frame
    float CarTorque = 0.1f;       // kept for the scenes that set it; moving does not use it
    float CarBrakeTorque = 0.1f;  // the turn, in degrees a frame
    float TuningSpeed = 0;        // added to CarMaxSpeed
    float TuningTorque = 0;       // likewise
    float TuningBrake = 0;        // added to CarBrakeTorque

    void Update() override;
};

}  // namespace gearloft
