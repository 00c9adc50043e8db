/*
 * Rides a two-wheeled rigid body. Each physics step reads the driver's input, turns it into wheel
 * torques and a steering angle, then corrects the body's spin so it stays upright. The same step
 * works out a lean, which the later frame update applies only to the visible model, so the physics
 * body is never tilted into a turn. Losing control zeroes the input and holds both wheels on the
 * brakes.
 */
#include "platform/vehicles/bike_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/read_only_field.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/physics/wheel_collider.h"

namespace eng {

// Found on first use and kept; while there is none, each call looks again and returns null, so
// callers check.
RigidBody* BikeController::body() const {
    if (!body_) body_ = GetComponent<RigidBody>();
    return body_.get();
}

// Counts movement in any direction, falling included, unlike the signed forward speed the pedals
// use; 10 m/s reads as 36 km/h.
float BikeController::speed() const {
    RigidBody* rb = body();
    return rb ? rb->velocity().magnitude() * 3.6f : 0;
}

// The physics body's own roll, held near zero by the assistant; the lean the player sees is
// leanAngle.
float BikeController::rollAngle() const { return attitude::roll(*transform()) * Mathf::Rad2Deg; }
float BikeController::pitchAngle() const { return attitude::pitch(*transform()) * Mathf::Rad2Deg; }

void BikeController::FixedUpdate() {
    const float dt = Time::fixedDeltaTime();
    const DriveInput in = DriveInput::read(canControl_);
    // Comes before the early return, so steering still eases while the body is missing or
    // kinematic. At 4 per second, centre to full takes a quarter of a second.
    steer_ = Mathf::MoveTowards(steer_, in.steer, steerSpeed * dt);
    RigidBody* rb = body();
    if (!rb || rb->isKinematic()) return;

    const float v = forwardSpeed(*rb);
    const Pedals pedals = Pedals::from(in, v, maxSpeed, maxReverseSpeed);
    const float drive = pedals.drive;
    // Without control the input is all zero and asks for no brake, hence the override that
    // follows.
    float brake = pedals.brake;
    // Nobody riding: the brakes hold it where it was left.
    if (!canControl_) brake = 1;

    // The turn the tyres can hold at this speed, and the lean that balances it.
    const float wheelbase =
        frontWheel.collider && rearWheel.collider
            ? std::max(0.5f, Vector3::Distance(frontWheel.collider->transform()->position(),
                                               rearWheel.collider->transform()->position()))
            : 1.4f;
    float lock = maxSteerAngle * Mathf::Deg2Rad;
    // With a 1.4 m wheelbase and turnGrip 6, 10 m/s allows atan(8.4 / 100), about 4.8 degrees. The
    // threshold keeps the division away from zero speed.
    if (v * v > 0.25f) lock = std::min(lock, std::atan(wheelbase * turnGrip / (v * v)));
    const float steerAngle = steer_ * lock;
    const float sideways = v * v * std::tan(steerAngle) / wheelbase;
    // Steering right gives a negative lean, to the right. Full steer in that example asks for 6
    // m/s² sideways, so about 31 degrees, inside the 35 degree limit.
    lean_ = std::clamp(-std::atan(sideways / 9.81f), -maxLean * Mathf::Deg2Rad,
                       maxLean * Mathf::Deg2Rad);
    if (WheelCollider* w = frontWheel.collider.get()) {
        w->motorTorque = 0;
        w->brakeTorque = brake > 0 ? brake * brakeTorque : rollingResistance;
        w->steerAngle = steerAngle * Mathf::Rad2Deg;
    }
    bool rearDown = false;
    const bool frontDown = frontWheel.collider && frontWheel.collider->isGrounded();
    if (WheelCollider* w = rearWheel.collider.get()) {
        w->motorTorque = drive * engineTorque;
        // Rolling resistance acts here only while coasting, so it never works against the engine.
        // Drive also reaches zero at 99.5 % of the speed limit.
        w->brakeTorque = brake > 0 ? brake * brakeTorque : drive == 0 ? rollingResistance : 0;
        rearDown = w->isGrounded();
    }

    // On the rear wheel alone the assistant owns the pitch: up to the wheelie when asked, else
    // back down, so that full throttle does not loop the bike over. Otherwise the ground and
    // the air do, for ramps and jumps.
    const bool lifting = wheelie && canControl_ && rearDown;
    // Roll is corrected even in the air. From level, a 30 degree wheelie at rate 8 starts at about
    // 4.2 rad/s, under the assistant's cap of 6.
    attitude::steer(*rb, 0, lifting ? wheelieAngle * Mathf::Deg2Rad : 0, uprightRate,
                    lifting || (rearDown && !frontDown));
}

void BikeController::LateUpdate() {
    const Vector3 fwd = transform()->forward();
    frontWheel.placeModel(0, true, fwd);
    rearWheel.placeModel(0, true, fwd);
    // Replaces the model's whole local rotation, so a rest rotation set on that object itself
    // would be lost.
    if (model) model->setLocalRotation(Quaternion::AngleAxis(leanAngle(), Vector3::forward()));
}

// canControl is private state, so it is registered through its getter and setter; the computed
// values are read-only.
REGISTER(BikeController)
    .FIELD(frontWheel)
    .FIELD(rearWheel)
    .FIELD(model)
    .FIELD(bikeCamera)
    .FIELD(wheelie)
    .FIELD(maxSpeed)
    .FIELD(maxReverseSpeed)
    .FIELD(engineTorque)
    .FIELD(brakeTorque)
    .FIELD(rollingResistance)
    .FIELD(maxSteerAngle)
    .FIELD(turnGrip)
    .FIELD(steerSpeed)
    .FIELD(maxLean)
    .FIELD(wheelieAngle)
    .FIELD(uprightRate)
    .field(propertyField<BikeController, bool>("canControl", &BikeController::canControl,
                                               &BikeController::setCanControl))
    .field(readOnlyField("speed", &BikeController::speed, "follows from the body"))
    .field(readOnlyField("leanAngle", &BikeController::leanAngle, "follows from the turn"))
    .field(readOnlyField("rollAngle", &BikeController::rollAngle, "follows from the body"))
    .field(readOnlyField("pitchAngle", &BikeController::pitchAngle, "follows from the body"))
    .method("ControlOn", &BikeController::ControlOn)
    .method("ControlOff", &BikeController::ControlOff)
    .method("WheelieOn", &BikeController::WheelieOn)
    .method("WheelieOff", &BikeController::WheelieOff);

}  // namespace eng
