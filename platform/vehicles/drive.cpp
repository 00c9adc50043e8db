#include "platform/vehicles/drive.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/physics/wheel_collider.h"

namespace eng {

DriveInput DriveInput::read(bool controlAllowed) {
    DriveInput in;
    if (!controlAllowed) return in;
    const float vertical = Input::GetAxis("Vertical");
    in.throttle = std::max(0.0f, vertical);
    in.brake = std::max(0.0f, -vertical);
    in.steer = Input::GetAxis("Horizontal");
    in.handbrake = Input::GetButton("Handbrake");
    in.nitrous = Input::GetButton("Nitrous");
    return in;
}

namespace {
// Drive ends half a per cent short of the limit: the step after the last push still gains.
float belowLimit(float kmh, float limit) {
    if (!(limit > 0)) return 0;
    return std::clamp((0.995f * limit - kmh) / (0.05f * limit), 0.0f, 1.0f);
}
}  // namespace

Pedals Pedals::from(const DriveInput& in, float v, float maxKmh, float maxReverseKmh,
                    bool reverseAllowed) {
    Pedals p;
    const float kmh = std::fabs(v) * 3.6f;
    if (in.throttle > 0) {
        if (v < -1)
            p.brake = in.throttle;
        else
            p.drive = in.throttle * belowLimit(kmh, maxKmh);
    } else if (in.brake > 0) {
        if (v > 1 || !reverseAllowed)
            p.brake = in.brake;
        else
            p.drive = -in.brake * belowLimit(kmh, maxReverseKmh);
    }
    return p;
}

bool ReverseGate::update(const DriveInput& in, float v, float dt) {
    const bool still = std::fabs(v) <= 1;
    if (in.brake <= 0) {
        braking_ = open_ = false;
        stillFor_ = 0;
        return false;
    }
    if (!braking_ && still) open_ = true;  // a fresh press at a standstill backs at once
    braking_ = true;
    stillFor_ = still ? stillFor_ + dt : 0;
    if (stillFor_ >= holdSeconds) open_ = true;
    return open_;
}

void VehicleWheel::placeModel(float camberDegrees, bool leftSide, Vector3 carForward) const {
    if (!collider || !model) return;
    Vector3 at;
    Quaternion turn;
    collider->GetWorldPose(at, turn);
    // A turn about the car's forward axis moves the top of the wheel to the left.
    const float tilt = leftSide ? camberDegrees : -camberDegrees;
    model->SetPositionAndRotation(at, Quaternion::AngleAxis(tilt, carForward) * turn);
}

namespace attitude {

// Against the body's own up, so that upside down reads as half a turn, not as level.
float roll(const Transform& t) {
    return std::atan2(Vector3::Dot(t.right(), Vector3::up()), Vector3::Dot(t.up(), Vector3::up()));
}
float pitch(const Transform& t) {
    return std::atan2(Vector3::Dot(t.forward(), Vector3::up()),
                      Vector3::Dot(t.up(), Vector3::up()));
}

// A flipped vehicle comes back at a turn a second or so, not in one lurch.
static float correction(float error, float rate) {
    constexpr float kMaxSpin = 6;  // radians per second
    return std::clamp(error * rate, -kMaxSpin, kMaxSpin);
}

void steer(RigidBody& body, float targetRoll, float targetPitch, float rate, bool holdPitch,
           const float* yawRate) {
    const Transform& t = *body.transform();
    const Vector3 rollAxis = t.forward();
    const Vector3 pitchAxis = -t.right();  // a turn about it lifts the nose
    const Vector3 yawAxis = t.up();
    Vector3 spin = body.angularVelocity();
    spin -= rollAxis * Vector3::Dot(spin, rollAxis);
    spin += rollAxis * correction(targetRoll - roll(t), rate);
    if (holdPitch) {
        spin -= pitchAxis * Vector3::Dot(spin, pitchAxis);
        spin += pitchAxis * correction(targetPitch - pitch(t), rate);
    }
    if (yawRate) {
        spin -= yawAxis * Vector3::Dot(spin, yawAxis);
        spin += yawAxis * *yawRate;
    }
    body.setAngularVelocity(spin);
}

}  // namespace attitude

float forwardSpeed(const RigidBody& body) {
    return Vector3::Dot(body.velocity(), body.transform()->forward());
}

REGISTER_RECORD(VehicleWheel).FIELD(collider).FIELD(model);

}  // namespace eng
