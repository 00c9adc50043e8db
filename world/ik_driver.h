#pragma once
// The seated driver: pins hands and feet to the car's grips and pedals through the figure's
// animator, and turns the steering wheel (or a quad bike's handlebar) with the steer input.
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/animator.h"

namespace eng {
class VehicleController;
}

namespace gearloft {

class IKDriver : public eng::Behaviour, public eng::AnimatorIKReceiver {
public:
    static constexpr float kSteeringSmoothTime = 0.07f;  // seconds

    eng::Ref<eng::Animator> animator;
    bool IsThisQuadBike = false;  // handlebar turns about local y, a wheel about local z
    bool isThisAnimal = false;    // nothing to steer
    bool ikActive = false;
    float steeringWheelRotation = 0;  // degrees at full steer
    eng::Ref<eng::Transform> steeringWheel;
    eng::Ref<eng::Transform> HandsParent;
    eng::Ref<eng::Transform> rightHandObj, leftHandObj, rightFootObj, leftFootObj;
    eng::Ref<eng::Transform> targetRightHandIK, targetLeftHandIK, targetRightFootIK,
        targetLeftFootIK;
    eng::Ref<eng::VehicleController> _driveController;
    float SteeringRotationSpeed = 0;  // degrees per second, the smoothing's state
    eng::Vector3 defaultSteering;     // the steering part's resting local angles
    // -1 to 1. While the car has a vehicle controller it follows the controller's steer each
    // frame; without one it is what the scene or the console set.
    float SteerInput = 0;

    void Start() override;
    void Update() override;
    void OnAnimatorIK(int layerIndex) override;

    // Critically damped step of `current` towards `goal`; `velocity` is the state it carries
    // between frames. Never overshoots: passing the goal lands on it and stops.
    static float SmoothDamp(float current, float goal, float& velocity, float smoothTime, float dt);
};

}  // namespace gearloft
