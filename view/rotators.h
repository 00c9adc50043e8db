#pragma once
// Objects that turn by themselves: props, pickups, the cut-scene rig.
#include "platform/core/enum_names.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace gearloft {

class CinematicRotation_Kivex : public eng::Behaviour {
public:
#define GL_ROTATION_SPACES(X) X(Local) X(World)
    ENG_NESTED_ENUM(spaceEnum, GL_ROTATION_SPACES)

    bool isDisableAfterTime = false;
    float timeToDisable = 0;    // seconds
    eng::Vector3 rotateVector;  // degrees a second
    spaceEnum rotateSpace = spaceEnum::Local;

    void OnEnable() override;
    void Update() override;

private:
    eng::Routine HideAfterTime();
};

// Turns by (X, Y, Z) degrees a second about its own axes.
class AxisRotator : public eng::Behaviour {
public:
    float X = 0, Y = 0, Z = 0;
    void Update() override;
};

// The same rotator under the two names scenes use.
class Toolkit_Rotate : public AxisRotator {};
class Velmora_Rotate : public AxisRotator {};

}  // namespace gearloft
