/*
 * Eases a steering part towards the angle the steer input asks for, and holds a figure's hands and
 * feet on target transforms. Start looks up the controller and animator and fills the targets that
 * OnAnimatorIK reads. Update carries its smoothing speed from frame to frame in
 * SteeringRotationSpeed, so nothing else should write that field during play.
 */
#include "world/ik_driver.h"

#include <cmath>
#include <utility>

#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/vehicles/vehicle_controller.h"

namespace gearloft {
using namespace eng;

void IKDriver::Start() {
    _driveController = transform()->root()->gameObject()->GetComponent<VehicleController>();
    animator = GetComponent<Animator>();
    // Copied once, replacing any targets already set; later changes to the grip fields do not
    // reach the pins, while changes to the targets do.
    targetLeftFootIK = leftFootObj;
    targetLeftHandIK = leftHandObj;
    targetRightFootIK = rightFootObj;
    targetRightHandIK = rightHandObj;
}

// smoothTime is a divisor, so it must be above zero.
float IKDriver::SmoothDamp(float current, float goal, float& velocity, float smoothTime, float dt) {
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    // Close to exp(-x) and between 0 and 1 for positive x, so a long frame still settles.
    const float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float c = current - goal;
    const float k = (velocity + omega * c) * dt;
    velocity = (velocity - omega * k) * e;
    float result = goal + (c + k) * e;
    if ((goal > current) == (result > goal)) {
        result = goal;
        velocity = 0;
    }
    return result;
}

void IKDriver::Update() {
    if (_driveController) SteerInput = _driveController->steerInput();
    if (isThisAnimal || !steeringWheel) return;

    float target = SteerInput * steeringWheelRotation;
    if (!IsThisQuadBike) target = -target;
    const Vector3 angles = steeringWheel->localEulerAngles();
    const float current = IsThisQuadBike ? angles.y : angles.z;
    // The short way round: into (-180, 180].
    float diff = std::fmod(target - current, 360.0f);
    // fmod keeps the sign of its first argument. From 350 to a target of 10 it gives -340, which
    // becomes 20, so the wheel eases on towards 370 instead of back through 340 degrees.
    if (diff < 0) diff += 360;
    if (diff > 180) diff -= 360;
    const float turned = SmoothDamp(current, current + diff, SteeringRotationSpeed,
                                    kSteeringSmoothTime, Time::deltaTime());

    // Starting from the resting angles each frame keeps the other two axes from drifting.
    Vector3 pose = defaultSteering;
    (IsThisQuadBike ? pose.y : pose.z) = turned;
    steeringWheel->setLocalEulerAngles(pose);
    if (HandsParent) HandsParent->setLocalEulerAngles(pose);
}

void IKDriver::OnAnimatorIK(int) {
    if (!animator) return;
    // The weights are zeroed so that limbs pinned earlier go back to the animation.
    if (!ikActive) {
        for (AvatarIKGoal g : {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand,
                               AvatarIKGoal::LeftFoot, AvatarIKGoal::RightFoot}) {
            animator->SetIKPositionWeight(g, 0);
            animator->SetIKRotationWeight(g, 0);
        }
        animator->SetLookAtWeight(0);
        return;
    }
    const std::pair<AvatarIKGoal, const Ref<Transform>*> pins[] = {
        {AvatarIKGoal::LeftHand, &targetLeftHandIK},
        {AvatarIKGoal::RightHand, &targetRightHandIK},
        {AvatarIKGoal::LeftFoot, &targetLeftFootIK},
        {AvatarIKGoal::RightFoot, &targetRightFootIK},
    };
    for (auto [goal, target] : pins) {
        // A grip the scene left out leaves that limb to the animation.
        Transform* t = target->get();
        if (!t) continue;
        animator->SetIKPositionWeight(goal, 1);
        animator->SetIKRotationWeight(goal, 1);
        animator->SetIKPosition(goal, t->position());
        animator->SetIKRotation(goal, t->rotation());
    }
}

REGISTER(IKDriver)
    .FIELD(animator)
    .FIELD(IsThisQuadBike)
    .FIELD(isThisAnimal)
    .FIELD(ikActive)
    .FIELD(steeringWheelRotation)
    .FIELD(steeringWheel)
    .FIELD(HandsParent)
    .FIELD(rightHandObj)
    .FIELD(leftHandObj)
    .FIELD(rightFootObj)
    .FIELD(leftFootObj)
    .FIELD(targetRightHandIK)
    .FIELD(targetLeftHandIK)
    .FIELD(targetRightFootIK)
    .FIELD(targetLeftFootIK)
    .FIELD(_driveController)
    .FIELD(SteeringRotationSpeed)
    .FIELD(defaultSteering)
    .FIELD(SteerInput);

}  // namespace gearloft
