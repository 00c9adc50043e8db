/*
 * Moves a camera pivot after a car in two stages. Each frame Update fills in a missing car or
 * controller and settles whether the view should look backwards; each physics step FixedUpdate
 * eases the pivot towards the car using that flag. SetCar and Snap skip the easing and place the
 * pivot outright. Update and Snap both refresh the wall check's target, so it looks at the same
 * car the pivot follows.
 */
#include "world/cameras/smart_camera_controller.h"

#include "platform/core/read_only_field.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "view/cameras/camera_clearance.h"

namespace gearloft {
using namespace eng;

CarMotion carMotion(const GameObject* car, const SmartCarController* controller) {
    if (controller) return {controller->Speed, controller->isReversed};
    if (!car) return {};
    const RigidBody* body = car->GetComponent<RigidBody>();
    if (!body) return {};
    const Vector3 velocity = body->velocity();
    // In the car's own axes z is the speed along its nose, whatever its heading: -2 counts as
    // backing up, a slow roll at -0.5 does not.
    return {SmartCarController::WholeKmh(velocity.magnitude()),
            car->transform()->InverseTransformDirection(velocity).z < -1};
}

Quaternion SmartCameraController::goalRotation(Quaternion car, bool reversed) {
    // Half round about the car's own up axis: backwards along the car, whatever its heading.
    return reversed ? car * Quaternion::AngleAxis(180, Vector3::up()) : car;
}

bool SmartCameraController::facesBackwards() const {
    return Car && Vector3::Dot(transform()->forward(), Car->transform()->forward()) < -0.9f;
}

void SmartCameraController::SetCar(GameObject* car) {
    Car = car;
    controller = car ? car->GetComponent<SmartCarController>() : nullptr;
    Snap();
}

void SmartCameraController::aimClearance() {
    if (aimed_.get() == Car.get()) return;
    aimed_ = Car;
    Transform* car = Car ? Car->transform() : nullptr;
    for (auto* clearance : gameObject()->GetComponentsInChildren<CameraClearance>(true))
        clearance->target = car;
}

void SmartCameraController::Update() {
    if (!Car) Car = GameObject::FindWithTag(kCarTag);
    if (!controller && Car) controller = Car->GetComponent<SmartCarController>();
    aimClearance();
    IsReversed = carMotion(Car.get(), controller.get()).reversed || Input::GetKey(KeyCode::B);
}

void SmartCameraController::FixedUpdate() {
    if (!Car) return;
    const float dt = Time::fixedDeltaTime();
    Transform* t = transform();
    const Transform* car = Car->transform();
    // With a step of 0.02 s and the default 0.8, t is 0.016, so each step closes 1.6% of the
    // remaining gap.
    t->setPosition(Vector3::Lerp(t->position(), car->position(), dt * PositionLerpTime));
    t->setRotation(Quaternion::Nlerp(t->rotation(), goalRotation(car->rotation(), IsReversed),
                                     dt * RotationLerpTime));
}

void SmartCameraController::Snap() {
    if (!Car) return;
    aimClearance();
    const Transform* car = Car->transform();
    transform()->SetPositionAndRotation(car->position(), goalRotation(car->rotation(), IsReversed));
    // The pivot is placed first because these hang below it. The search can return this rig too,
    // and snapping it again here would recurse without end.
    for (auto* rig : gameObject()->GetComponentsInChildren<CameraBehaviour>(false))
        if (rig != this) rig->Snap();
}

REGISTER(SmartCameraController)
    .base<CameraBehaviour>()
    .FIELD(Car)
    .FIELD(PositionLerpTime)
    .FIELD(RotationLerpTime)
    .FIELD(controller)
    .FIELD(IsReversed)
    .field(readOnlyField("facesBackwards", &SmartCameraController::facesBackwards,
                         "follows from the rig's and the car's orientation"));

}  // namespace gearloft
