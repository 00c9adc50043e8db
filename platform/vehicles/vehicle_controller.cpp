/*
 * Turns the driver's input into motor torque, brake torque and steer angle for up to four wheel
 * colliders, once per physics step, and corrects the rigid body's velocity and spin directly where
 * the wheels alone would not do. FixedUpdate ends by storing the body's velocity and spin; the
 * next step compares them with what the simulation made of them to detect a collision, so that
 * check has to run before anything else touches the body. Customising values are held on the
 * colliders or in members and travel to and from the preferences under keys built from the
 * object's name. LateUpdate only places the wheel models.
 */
#include "platform/vehicles/vehicle_controller.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/read_only_field.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/physics/wheel_collider.h"
#include "platform/store/settings_store.h"

namespace eng {
namespace {

// One setting for the whole program, not one per car.
ControllerType gControllerType = ControllerType::Keyboard;

bool isFront(WheelSlot s) { return s == WheelSlot::FrontLeft || s == WheelSlot::FrontRight; }
bool isLeft(WheelSlot s) { return s == WheelSlot::FrontLeft || s == WheelSlot::RearLeft; }
// For Rear, d == Front is false, so the comparison holds just for slots where isFront is false
// too: the rear pair.
bool drives(DriveWheels d, WheelSlot s) {
    return d == DriveWheels::All || (d == DriveWheels::Front) == isFront(s);
}

// The drive's share of maxEngineTorque from a standstill to the top speed: strong off the
// line, easing towards the top, the same on average as a flat curve.
float torqueCurve(float speedShare) { return 1.1f - 0.2f * std::clamp(speedShare, 0.0f, 1.0f); }

// A change of speed in one step beyond what tyres can give (m/s): the car hit something.
constexpr float kKnock = 2.5f;

constexpr std::array kSlots{WheelSlot::FrontLeft, WheelSlot::FrontRight, WheelSlot::RearLeft,
                            WheelSlot::RearRight};

// Returns true when the value was refused, so a caller leaves its old setting alone and stops.
bool refuseNotFinite(const VehicleController& c, float v, const char* what) {
    if (std::isfinite(v)) return false;
    Debug::LogWarning(
        fmt::format("{}: VehicleController {} must be finite", c.gameObject()->name, what));
    return true;
}

}  // namespace

Ref<VehicleController> VehicleController::activeVehicle;

ControllerType VehicleController::controllerType() { return gControllerType; }
void VehicleController::setControllerType(ControllerType type) { gControllerType = type; }
void VehicleController::SetControllerType(int type) {
    // The upper bound is the last enumerator; one added after Gamepad has to be named here or it
    // is refused. A refused number leaves the current type in place.
    if (type < 0 || type > int(ControllerType::Gamepad)) {
        Debug::LogWarning(fmt::format("no controller type {}", type));
        return;
    }
    setControllerType(ControllerType(type));
}

// Other cars keep their own canControl_ when this one is given control; taking it from the
// previous car is the caller's step.
void VehicleController::setCanControl(bool on) {
    canControl_ = on;
    if (on) activeVehicle = this;
}

// ---- customising ------------------------------------------------------------------------------

void VehicleController::setAxleSuspension(bool front, float metres) {
    // Checked before the clamp, since std::max(0.0f, NaN) yields 0 and would hide a bad value as a
    // flat suspension.
    if (refuseNotFinite(*this, metres, "suspension distance")) return;
    metres = std::max(0.0f, metres);
    (front ? frontSuspension_ : rearSuspension_) = metres;
    // Both wheels of the axle get the value. The member set above is also kept, as the answer
    // suspensionDistance gives for a slot without a collider.
    for (WheelSlot s : kSlots)
        if (isFront(s) == front)
            if (WheelCollider* w = wheelCollider(s)) w->suspensionDistance = metres;
}
void VehicleController::SetFrontSuspension(float m) { setAxleSuspension(true, m); }
void VehicleController::SetRearSuspension(float m) { setAxleSuspension(false, m); }

// With neither collider present, the FrontRight slot falls through to the stored axle setting.
float VehicleController::frontSuspension() const {
    return suspensionDistance(wheelCollider(WheelSlot::FrontLeft) ? WheelSlot::FrontLeft
                                                                  : WheelSlot::FrontRight);
}
float VehicleController::rearSuspension() const {
    return suspensionDistance(wheelCollider(WheelSlot::RearLeft) ? WheelSlot::RearLeft
                                                                 : WheelSlot::RearRight);
}

void VehicleController::SetFrontCamber(float d) {
    if (!refuseNotFinite(*this, d, "camber")) frontCamber_ = d;
}
void VehicleController::SetRearCamber(float d) {
    if (!refuseNotFinite(*this, d, "camber")) rearCamber_ = d;
}

// A car named Coupe gives Coupe_Vehicle_FrontCamber. Cars with the same object name therefore
// share one set of saved values, and renaming a car cuts it off from its own.
std::string VehicleController::customizationKey(const std::string& vehicleName, const char* what) {
    return vehicleName + "_Vehicle_" + what;
}

// Suspension is read through the getters, so a distance changed directly on the collider that the
// getter reads is what gets saved.
void VehicleController::SaveCustomization() {
    const std::string& n = gameObject()->name;
    auto& p = Prefs();
    p.SetFloat(customizationKey(n, "FrontSuspension"), frontSuspension());
    p.SetFloat(customizationKey(n, "RearSuspension"), rearSuspension());
    p.SetFloat(customizationKey(n, "FrontCamber"), frontCamber_);
    p.SetFloat(customizationKey(n, "RearCamber"), rearCamber_);
    p.SetInt(customizationKey(n, "Nitrous"), nitrousFitted_ ? 1 : 0);
    p.SetInt(customizationKey(n, "Turbo"), turboFitted_ ? 1 : 0);
}

void VehicleController::LoadCustomization() {
    const std::string& n = gameObject()->name;
    auto& p = Prefs();
    // Read with the current value as the default, so a key never saved changes nothing.
    SetFrontSuspension(p.GetFloat(customizationKey(n, "FrontSuspension"), frontSuspension()));
    // Loading goes through the setters, so a stored negative distance becomes 0 and one that is
    // not finite is refused, just as when set from code.
    SetRearSuspension(p.GetFloat(customizationKey(n, "RearSuspension"), rearSuspension()));
    SetFrontCamber(p.GetFloat(customizationKey(n, "FrontCamber"), frontCamber_));
    SetRearCamber(p.GetFloat(customizationKey(n, "RearCamber"), rearCamber_));
    // Only a stored 1 counts as fitted; other numbers read as not fitted.
    nitrousFitted_ = p.GetInt(customizationKey(n, "Nitrous"), nitrousFitted_ ? 1 : 0) == 1;
    turboFitted_ = p.GetInt(customizationKey(n, "Turbo"), turboFitted_ ? 1 : 0) == 1;
}

// ---- wheels -----------------------------------------------------------------------------------

const VehicleWheel& VehicleController::wheel(WheelSlot slot) const {
    // RearRight leaves the switch for the final return, so the function yields a wheel on every
    // path.
    switch (slot) {
        case WheelSlot::FrontLeft:
            return frontLeft;
        case WheelSlot::FrontRight:
            return frontRight;
        case WheelSlot::RearLeft:
            return rearLeft;
        case WheelSlot::RearRight:
            break;
    }
    return rearRight;
}

// Null for a slot without a collider; callers here test for it, so a car may lack wheels.
WheelCollider* VehicleController::wheelCollider(WheelSlot slot) const {
    return wheel(slot).collider.get();
}

float VehicleController::camber(WheelSlot slot) const {
    return isFront(slot) ? frontCamber_ : rearCamber_;
}

float VehicleController::suspensionDistance(WheelSlot slot) const {
    if (WheelCollider* w = wheelCollider(slot)) return w->suspensionDistance;
    return isFront(slot) ? frontSuspension_ : rearSuspension_;
}

// ---- driving ----------------------------------------------------------------------------------

RigidBody* VehicleController::body() const {
    // Only a found body is cached. A miss is looked up again on the next call, so a body added
    // later is picked up.
    if (!body_) body_ = GetComponent<RigidBody>();
    return body_.get();
}

// Takes the whole velocity, sideways and vertical parts included, whereas FixedUpdate drives by
// forward speed. 10 m/s gives 36 km/h.
float VehicleController::speed() const {
    RigidBody* rb = body();
    return rb ? rb->velocity().magnitude() * 3.6f : 0;
}

// Bicycle model: yaw rate = v * tan(steer) / wheelbase, in radians per second. At 10 m/s, 10
// degrees and 2.6 m that is about 0.68. Rolling backwards flips the sign.
float VehicleController::steeredYawRate(float v, float steerDegrees) const {
    float wheelbase = 0;
    WheelCollider* f = wheelCollider(WheelSlot::FrontLeft);
    WheelCollider* r = wheelCollider(WheelSlot::RearLeft);
    if (f && r)
        wheelbase = std::fabs(Vector3::Dot(f->transform()->position() - r->transform()->position(),
                                           transform()->forward()));
    // Also covers a missing left wheel, which leaves the wheelbase at 0, and so keeps the division
    // away from zero.
    if (wheelbase < 0.5f) wheelbase = 2.6f;
    return v * std::tan(steerDegrees * Mathf::Deg2Rad) / wheelbase;
}

// Compares the velocity now with the one stored at the end of the last step, looks for the face
// that was hit, then rebuilds velocity and yaw. Each early return leaves the collision's own
// result untouched. Vertical speed is left out of the comparison, so landing hard is not taken for
// a knock.
void VehicleController::keepMomentumThroughHit(RigidBody& rb) {
    const Vector3 p = transform()->position();
    const Vector3 v = rb.velocity();
    const bool had = tracked_;
    // Copied first because lastPosition_ is overwritten just below.
    const Vector3 before = lastVelocity_, spinBefore = lastSpin_, from = lastPosition_;
    tracked_ = true;
    lastPosition_ = p;
    // The first step after tracking starts has no earlier motion to compare with.
    if (!had) return;
    // The limits below grow with the step. At 20 m/s and a step of 0.02 s, a move of more than 1.3
    // m counts as being placed, and the rays reach 4.3 m.
    const float dt = Time::fixedDeltaTime();
    Vector3 flatBefore{before.x, 0, before.z}, flatNow{v.x, 0, v.z};
    if ((flatNow - flatBefore).magnitude() < kKnock) return;
    // Put somewhere or stopped by the game's code, not by a knock.
    if ((p - from).magnitude() > before.magnitude() * dt * 2 + 0.5f || v == Vector3::zero()) return;
    const float speedBefore = flatBefore.magnitude();
    // A car that was hardly moving did not drive into anything; being struck by something else is
    // left to the collision. This also keeps the division below away from zero.
    if (speedBefore < kKnock) return;
    const Vector3 heading = flatBefore / speedBefore;
    // Find the face it ran into: from the middle and from both sides of the body.
    const Vector3 right = Vector3::Cross(Vector3::up(), heading).normalized();
    const float reach = 3.5f + speedBefore * dt * 2;
    Vector3 normal;
    float nearest = reach;
    // Three parallel rays, one down the middle and one 0.8 m to each side, so a corner clipping a
    // wall is found too. All hits are examined because the car's own parts or a trigger may come
    // first.
    for (float side : {0.0f, -0.8f, 0.8f}) {
        const Vector3 o = p + Vector3::up() * 0.3f + right * side;
        for (const RaycastHit& h : Physics::RaycastAll(o, heading, reach)) {
            if (!h.collider || h.collider->isTrigger() ||
                h.collider->transform()->IsChildOf(transform()) || h.distance >= nearest)
                continue;
            // Flattened to the ground plane: a floor's normal has almost nothing left and is
            // skipped, while a sloping wall still counts.
            Vector3 n{h.normal.x, 0, h.normal.z};
            if (n.sqrMagnitude() < 1e-4f) continue;
            nearest = h.distance;
            normal = n.normalized();
        }
    }
    if (normal == Vector3::zero()) return;
    const float into = Vector3::Dot(flatBefore, normal);
    // The car was moving along the face or away from it, so this face did not stop it.
    if (into >= 0) return;
    // What ran along the face is kept; across it, the collision's own answer stands.
    const Vector3 along = flatBefore - normal * into;
    const Vector3 kept =
        along + normal * std::max(into, Vector3::Dot(flatNow, normal)) + Vector3::up() * v.y;
    rb.setVelocity(kept);
    const Vector3 up = transform()->up();
    Vector3 spin = rb.angularVelocity();
    // Only the turn about the car's up axis goes back to its earlier value; pitch and roll keep
    // what the collision gave them.
    spin += up * (Vector3::Dot(spinBefore, up) - Vector3::Dot(spin, up));
    rb.setAngularVelocity(spin);
}

void VehicleController::FixedUpdate() {
    const float dt = Time::fixedDeltaTime();
    const DriveInput in = DriveInput::read(canControl_);
    // Back to straight twice as fast as into a turn: a released key ends the turn sooner.
    const float steerRate = std::fabs(in.steer) < std::fabs(steer_) ? 2 * steerSpeed : steerSpeed;
    // With steerSpeed 4 and a step of 0.02 s, the value moves 0.08 into a turn and 0.16 back.
    // Swinging from full left to full right runs at the slower rate throughout, as the input is
    // never smaller than the current value.
    steer_ = Mathf::MoveTowards(steer_, in.steer, steerRate * dt);
    RigidBody* rb = body();
    // Dropping tracked_ keeps the first step after the car is released from reading old motion as
    // a knock. Wheel torques, nitrous and turbo stay as they were meanwhile; steering has already
    // moved.
    if (!rb || rb->isKinematic()) {
        tracked_ = false;
        return;
    }
    keepMomentumThroughHit(*rb);

    // Read after the knock correction, which may have just changed the velocity.
    const float v = forwardSpeed(*rb);  // m/s, negative backwards
    const float kmh = std::fabs(v) * 3.6f;

    // With the defaults and a 0.02 s step, use takes 0.004 of the bottle per step and rest gives
    // back 0.001, so an empty one needs 20 s to fill.
    nitrousActive_ =
        nitrousFitted_ && engineRunning_ && in.nitrous && in.throttle > 0 && nitrousLeft_ > 0;
    if (nitrousActive_)
        nitrousLeft_ = std::max(0.0f, nitrousLeft_ - dt / std::max(nitrousSeconds, 1e-3f));
    else
        nitrousLeft_ = std::min(1.0f, nitrousLeft_ + nitrousRefill * dt);
    // Half throttle or less lets the pressure fall, at twice the rate it builds: with the default
    // of 1 s to spool, it is gone in 0.5 s.
    const bool spooling = turboFitted_ && engineRunning_ && in.throttle > 0.5f;
    const float spool = dt / std::max(turboSpoolTime, 1e-3f);
    turboPressure_ = std::clamp(turboPressure_ + (spooling ? spool : -2 * spool), 0.0f, 1.0f);
    const float boost =
        1 + (nitrousActive_ ? nitrousBoost : 0) + (turboFitted_ ? turboBoost * turboPressure_ : 0);

    // The default boost of 0.6 raises 180 km/h to 216.
    const float top = nitrousActive_ ? maxSpeed * (1 + nitrousBoost / 3) : maxSpeed;
    const bool mayReverse = reverse_.update(in, v, dt);
    const Pedals pedals = Pedals::from(in, v, top, maxReverseSpeed, mayReverse);
    float drive = pedals.drive;
    const float brake = pedals.brake;
    // Brake is left alone, so a car with a dead engine can still stop.
    if (!engineRunning_) drive = 0;

    // Counts driven slots that have a collider, so a missing wheel's share goes to the others.
    int driven = 0;
    for (WheelSlot s : kSlots)
        if (drives(driveWheels, s) && wheelCollider(s)) ++driven;
    const float speedShare = kmh / std::max(maxSpeed, 1.0f);
    // With the defaults, 500 * 4 over four wheels is 500 N·m each, over two 1000. The same figure
    // scales the engine hold: at 90 of 180 km/h, that is 0.6 * 500 * 0.7 = 210 N·m.
    const float engineTorque = maxEngineTorque * driveRatio / float(std::max(driven, 1));
    const float wheelTorque = driven ? drive * engineTorque * boost * torqueCurve(speedShare) : 0;
    // Lifting off going forwards: the engine holds the driven wheels back.
    const float engineHold = engineRunning_ && drive == 0 && pedals.brake == 0 && v > 1
                                 ? engineBraking * engineTorque * (0.4f + 0.6f * speedShare)
                                 : 0;
    const bool parked = !canControl_ && !engineRunning_;
    // With the defaults, full steer gives 32 degrees standing still, 21.6 at half the maximum
    // speed and 11.2 at the maximum.
    const float steerAngle = steer_ * maxSteerAngle * Mathf::Lerp(1, highSpeedSteer, speedShare);

    bool grounded = false;
    // Motor, brake and steer are all rewritten on every collider each step, so nothing carries
    // over from the last one.
    for (WheelSlot s : kSlots) {
        WheelCollider* w = wheelCollider(s);
        if (!w) continue;
        grounded = grounded || w->isGrounded();
        const float motor = drives(driveWheels, s) ? wheelTorque : 0;
        // From here the brake sources compete rather than add up: the strongest wins. Full pedal
        // and handbrake together give a rear wheel 5000 N·m by default, not 8000.
        float b = brake * brakeTorque;
        if (in.handbrake && !isFront(s)) b = std::max(b, handbrakeTorque);
        if (parked) b = std::max(b, brakeTorque);
        if (motor == 0 && drives(driveWheels, s)) b = std::max(b, engineHold);
        // Rolling resistance applies only when no other torque is on the wheel, which lets a
        // coasting car come to rest.
        if (b == 0 && motor == 0) b = rollingResistance;
        w->motorTorque = motor;
        w->brakeTorque = b;
        w->steerAngle = isFront(s) ? steerAngle : 0;
    }

    // One wheel on the ground is enough. The default 20 gives 0.2 of the weight at 100 km/h and
    // 0.8 at 200, pushed along the car's own down direction rather than the world's.
    if (grounded && downForce > 0) {
        const float share = downForce / 100 * (kmh / 100) * (kmh / 100);
        rb->AddForce(-rb->transform()->up() * (rb->mass() * 9.81f * share));
    }

    // Spin beyond what the steering asks for dies away; a handbrake turn keeps its slide.
    if (grounded && !in.handbrake && yawDamping > 0) {
        const Vector3 up = rb->transform()->up();
        Vector3 spin = rb->angularVelocity();
        const float yaw = Vector3::Dot(spin, up);
        const float asked = steeredYawRate(v, steerAngle);
        const bool against = yaw * asked < 0;
        // Spin against the steering counts as excess in full; spin the same way counts only past
        // what was asked. A car turning less than asked gets 0, so this never adds turn.
        const float excess =
            against ? yaw : std::fabs(yaw) > std::fabs(asked) ? yaw - asked : 0.0f;
        // For yaw 0.8 and asked 0.5, the excess is 0.3; at damping 6 and a 0.02 s step, 12 % of it
        // goes, or 0.036. The cap of 1 stops a long step from reversing the spin.
        spin -= up * (excess * std::min(1.0f, yawDamping * dt));
        rb->setAngularVelocity(spin);
    }
    // Stored last, after the corrections above, so that they are not taken for a knock in the next
    // step.
    lastVelocity_ = rb->velocity();
    lastSpin_ = rb->angularVelocity();
}

void VehicleController::LateUpdate() {
    const Vector3 fwd = transform()->forward();
    // Camber is handed on here and enters no calculation in FixedUpdate.
    for (WheelSlot s : kSlots) wheel(s).placeModel(camber(s), isLeft(s), fwd);
}

// Names go by position, so their order has to follow the enumerators.
REGISTER_ENUM(ControllerType, "Keyboard", "Touch", "Gamepad");
REGISTER_ENUM(DriveWheels, "Front", "Rear", "All");

// Properties with setters run the same code as a direct call: setting canControl to true also
// makes this car the active vehicle, and a camber gets its finite check.
REGISTER(VehicleController)
    .instance(&VehicleController::activeVehicle)
    .FIELD(frontLeft)
    .FIELD(frontRight)
    .FIELD(rearLeft)
    .FIELD(rearRight)
    .FIELD(driveWheels)
    .FIELD(maxSpeed)
    .FIELD(maxReverseSpeed)
    .FIELD(maxEngineTorque)
    .FIELD(driveRatio)
    .FIELD(brakeTorque)
    .FIELD(handbrakeTorque)
    .FIELD(rollingResistance)
    .FIELD(maxSteerAngle)
    .FIELD(highSpeedSteer)
    .FIELD(steerSpeed)
    .FIELD(downForce)
    .FIELD(nitrousBoost)
    .FIELD(nitrousSeconds)
    .FIELD(nitrousRefill)
    .FIELD(turboBoost)
    .FIELD(turboSpoolTime)
    .FIELD(engineBraking)
    .FIELD(yawDamping)
    .field(propertyField<VehicleController, bool>("engineRunning",
                                                  &VehicleController::engineRunning,
                                                  [](VehicleController& c, bool on) {
                                                      on ? c.StartEngine() : c.KillEngine();
                                                  }))
    .field(propertyField<VehicleController, bool>("canControl", &VehicleController::canControl,
                                                  &VehicleController::setCanControl))
    .field(propertyField<VehicleController, float>("frontCamber", &VehicleController::frontCamber,
                                                   &VehicleController::SetFrontCamber))
    .field(propertyField<VehicleController, float>("rearCamber", &VehicleController::rearCamber,
                                                   &VehicleController::SetRearCamber))
    .field(propertyField<VehicleController, bool>("nitrousFitted",
                                                  &VehicleController::nitrousFitted,
                                                  &VehicleController::SetNitrous))
    .field(propertyField<VehicleController, bool>("turboFitted", &VehicleController::turboFitted,
                                                  &VehicleController::SetTurbo))
    .field(readOnlyField("frontSuspension", &VehicleController::frontSuspension,
                         "set on the front wheel colliders"))
    .field(readOnlyField("rearSuspension", &VehicleController::rearSuspension,
                         "set on the rear wheel colliders"))
    .field(readOnlyField("speed", &VehicleController::speed, "follows from the body"))
    .field(readOnlyField("steerInput", &VehicleController::steerInput, "follows from the input"))
    .field(readOnlyField("nitrousLeft", &VehicleController::nitrousLeft, "follows from use"))
    .method("StartEngine", &VehicleController::StartEngine)
    .method("KillEngine", &VehicleController::KillEngine)
    .method("AllowControl", &VehicleController::AllowControl)
    .method("ForbidControl", &VehicleController::ForbidControl)
    .method("SetFrontSuspension", &VehicleController::SetFrontSuspension)
    .method("SetRearSuspension", &VehicleController::SetRearSuspension)
    .method("SetFrontCamber", &VehicleController::SetFrontCamber)
    .method("SetRearCamber", &VehicleController::SetRearCamber)
    .method("SetNitrous", &VehicleController::SetNitrous)
    .method("SetTurbo", &VehicleController::SetTurbo)
    .method("SaveCustomization", &VehicleController::SaveCustomization)
    .method("LoadCustomization", &VehicleController::LoadCustomization)
    .method("SetControllerType", &VehicleController::SetControllerType);

}  // namespace eng
