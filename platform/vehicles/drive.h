#pragma once
// What the car, the bike and the helicopter share: the driver's input as the input layer's
// axes and buttons give it, a wheel with the model that shows it, and the attitude sums that
// keep a bike or a helicopter the right way up.
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"

namespace eng {

class RigidBody;
class WheelCollider;

// One frame of driving input. Throttle and brake come from the Vertical axis (up drives, down
// brakes, and reverses once stopped), steer from Horizontal; Handbrake and Nitrous are buttons.
struct DriveInput {
    float throttle = 0;  // 0 to 1
    float brake = 0;     // 0 to 1
    float steer = 0;     // -1 (left) to 1 (right)
    bool handbrake = false;
    bool nitrous = false;

    // All zero when the player has no control, so a parked vehicle ignores the keys.
    static DriveInput read(bool controlAllowed);
};

// A wheel collider and the object that shows it. The model is placed on the wheel's pose each
// frame, tilted by the camber; it may be empty (a wheel nobody sees).
struct VehicleWheel : Record {
    Ref<WheelCollider> collider;
    Ref<Transform> model;

    // Camber in degrees, positive leaning the top of the wheel outwards; `leftSide` says which
    // way outwards is.
    void placeModel(float camberDegrees, bool leftSide, Vector3 carForward) const;
};

namespace attitude {
// Signed angles in radians, -pi to pi. Roll is positive with the top leaning left; pitch is
// positive with the nose up; upside down is a roll of pi.
float roll(const Transform& t);
float pitch(const Transform& t);
// Sets the body's spin so that its roll and pitch close on the targets at `rate` per second
// (the part of the spin about those axes is replaced, the rest kept unless `yawRate` is
// given). Working on the spin rather than on torque keeps it independent of mass and shape.
void steer(RigidBody& body, float targetRoll, float targetPitch, float rate, bool holdPitch,
           const float* yawRate = nullptr);
}  // namespace attitude

// What the pedals ask of the wheels: drive from -1 (full reverse) to 1, and brake from 0 to 1.
// Throttle against the direction of travel brakes first, and so does the brake pedal until
// the vehicle stops and then reverses. Drive fades out over the last 5 % below the limit
// (km/h) for its direction, so the vehicle settles just under it.
// A keyboard's brake key is all or nothing, so the stop and the reverse are kept apart: with
// `reverseAllowed` false, the brake pedal at a standstill holds the vehicle instead of backing.
struct Pedals {
    float drive = 0;
    float brake = 0;
    static Pedals from(const DriveInput& in, float forwardMetresPerSecond, float maxKmh,
                       float maxReverseKmh, bool reverseAllowed = true);
};

// When the brake pedal may back the vehicle: pressed afresh at a standstill, or held there for
// `holdSeconds` after braking to a stop. Letting go of the pedal starts over.
class ReverseGate {
public:
    float holdSeconds = 0.4f;
    bool update(const DriveInput& in, float forwardMetresPerSecond, float dt);

private:
    bool braking_ = false;  // the pedal was down at the last step
    bool open_ = false;
    float stillFor_ = 0;
};

// Forward speed in metres per second along the object's forward axis (negative backwards).
float forwardSpeed(const RigidBody& body);

}  // namespace eng
