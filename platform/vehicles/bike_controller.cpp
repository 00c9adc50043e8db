#include "platform/vehicles/bike_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/read_only_field.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/physics/wheel_collider.h"
#include "platform/vehicles/chase_camera.h"

namespace eng {

RigidBody* BikeController::body() const {
    if (!body_) body_ = GetComponent<RigidBody>();
    return body_.get();
}

float BikeController::speed() const {
    RigidBody* rb = body();
    return rb ? rb->velocity().magnitude() * 3.6f : 0;
}

float BikeController::leanAngle() const { return attitude::roll(*transform()) * Mathf::Rad2Deg; }
float BikeController::pitchAngle() const {
    return attitude::pitch(*transform()) * Mathf::Rad2Deg;
}

void BikeController::FixedUpdate() {
    const float dt = Time::fixedDeltaTime();
    const DriveInput in = DriveInput::read(canControl_);
    steer_ = Mathf::MoveTowards(steer_, in.steer, steerSpeed * dt);
    RigidBody* rb = body();
    if (!rb || rb->isKinematic()) return;

    const float v = forwardSpeed(*rb);
    const float kmh = std::fabs(v) * 3.6f;
    const Pedals pedals = Pedals::from(in, v, maxSpeed, maxReverseSpeed);
    const float drive = pedals.drive;
    float brake = pedals.brake;
    // Nobody riding: the brakes hold it where it was left.
    if (!canControl_) brake = 1;

    if (WheelCollider* w = frontWheel.collider.get()) {
        w->motorTorque = 0;
        w->brakeTorque = brake > 0 ? brake * brakeTorque : rollingResistance;
        w->steerAngle =
            steer_ * maxSteerAngle * Mathf::Lerp(1, highSpeedSteer, kmh / std::max(maxSpeed, 1.0f));
    }
    bool rearDown = false;
    if (WheelCollider* w = rearWheel.collider.get()) {
        w->motorTorque = drive * engineTorque;
        w->brakeTorque = brake > 0 ? brake * brakeTorque : drive == 0 ? rollingResistance : 0;
        rearDown = w->isGrounded();
    }

    // Lean into the turn (a right turn leans right, which is a negative roll).
    const float lean = -steer_ * maxLean * Mathf::Clamp01(kmh / std::max(leanSpeed, 1.0f));
    const bool lifting = wheelie && canControl_ && rearDown;
    attitude::steer(*rb, lean * Mathf::Deg2Rad, wheelieAngle * Mathf::Deg2Rad, uprightRate,
                    lifting);
}

void BikeController::LateUpdate() {
    const Vector3 fwd = transform()->forward();
    frontWheel.placeModel(0, true, fwd);
    rearWheel.placeModel(0, true, fwd);
}

REGISTER(BikeController)
    .field("frontWheel", &BikeController::frontWheel)
    .field("rearWheel", &BikeController::rearWheel)
    .field("bikeCamera", &BikeController::bikeCamera)
    .field("wheelie", &BikeController::wheelie)
    .field("maxSpeed", &BikeController::maxSpeed)
    .field("maxReverseSpeed", &BikeController::maxReverseSpeed)
    .field("engineTorque", &BikeController::engineTorque)
    .field("brakeTorque", &BikeController::brakeTorque)
    .field("rollingResistance", &BikeController::rollingResistance)
    .field("maxSteerAngle", &BikeController::maxSteerAngle)
    .field("highSpeedSteer", &BikeController::highSpeedSteer)
    .field("steerSpeed", &BikeController::steerSpeed)
    .field("maxLean", &BikeController::maxLean)
    .field("leanSpeed", &BikeController::leanSpeed)
    .field("wheelieAngle", &BikeController::wheelieAngle)
    .field("uprightRate", &BikeController::uprightRate)
    .field(propertyField<BikeController, bool>("canControl", &BikeController::canControl,
                                               &BikeController::setCanControl))
    .field(readOnlyField("speed", &BikeController::speed, "follows from the body"))
    .field(readOnlyField("leanAngle", &BikeController::leanAngle, "follows from the body"))
    .field(readOnlyField("pitchAngle", &BikeController::pitchAngle, "follows from the body"))
    .method("ControlOn", &BikeController::ControlOn)
    .method("ControlOff", &BikeController::ControlOff)
    .method("WheelieOn", &BikeController::WheelieOn)
    .method("WheelieOff", &BikeController::WheelieOff);

}  // namespace eng
