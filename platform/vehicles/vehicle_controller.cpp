/*
 * Drives a four-wheeled car by writing motor torque, brake torque and steering angle to its wheel
 * colliders, and keeps its customisation. FixedUpdate reads the input, updates the nitrous and
 * turbo levels, derives the boost and the pedals from them, and then sets each wheel that has a
 * collider; LateUpdate moves the wheel models to match. Suspension and camber pass through setters
 * that refuse non-finite numbers, and the save and load pair stores them in preferences under the
 * object's name. The controller type and activeVehicle are shared between cars.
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

// One setting for the whole program rather than one per car; TouchControls checks it on every
// update.
ControllerType gControllerType = ControllerType::Keyboard;

bool isFront(WheelSlot s) { return s == WheelSlot::FrontLeft || s == WheelSlot::FrontRight; }
bool isLeft(WheelSlot s) { return s == WheelSlot::FrontLeft || s == WheelSlot::RearLeft; }
bool drives(DriveWheels d, WheelSlot s) {
    // For Front and Rear the two tests must agree: with Rear the first is false, so it matches the
    // slots where isFront is false too.
    return d == DriveWheels::All || (d == DriveWheels::Front) == isFront(s);
}

constexpr std::array kSlots{WheelSlot::FrontLeft, WheelSlot::FrontRight, WheelSlot::RearLeft,
                            WheelSlot::RearRight};

// Returns true when the value was refused, so a caller can leave its setting untouched.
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
    // The cast would accept any integer, so the range is checked first. Gamepad is taken as the
    // highest value; a type added after it is refused until this test changes.
    if (type < 0 || type > int(ControllerType::Gamepad)) {
        Debug::LogWarning(fmt::format("no controller type {}", type));
        return;
    }
    setControllerType(ControllerType(type));
}

void VehicleController::setCanControl(bool on) {
    canControl_ = on;
    // Giving up control leaves activeVehicle on this car, and taking it does not clear canControl_
    // on the car that had it before.
    if (on) activeVehicle = this;
}

// ---- customising ------------------------------------------------------------------------------

void VehicleController::setAxleSuspension(bool front, float metres) {
    // This has to come before the clamp: std::max(0.0f, NaN) quietly gives 0, and infinity would
    // pass straight through to the wheels. The member remembers the value for an axle without
    // colliders, while the colliders hold the one in force.
    if (refuseNotFinite(*this, metres, "suspension distance")) return;
    metres = std::max(0.0f, metres);
    (front ? frontSuspension_ : rearSuspension_) = metres;
    for (WheelSlot s : kSlots)
        if (isFront(s) == front)
            if (WheelCollider* w = wheelCollider(s)) w->suspensionDistance = metres;
}
void VehicleController::SetFrontSuspension(float m) { setAxleSuspension(true, m); }
void VehicleController::SetRearSuspension(float m) { setAxleSuspension(false, m); }

float VehicleController::frontSuspension() const {
    // One wheel answers for the axle: the left if it has a collider, else the right. With neither,
    // suspensionDistance falls back on the stored value.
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

std::string VehicleController::customizationKey(const std::string& vehicleName, const char* what) {
    // A car named Coupe keeps its turbo under Coupe_Vehicle_Turbo. Cars with the same name share
    // one set of values, and renaming an object or changing this format leaves its saved values
    // behind.
    return vehicleName + "_Vehicle_" + what;
}

void VehicleController::SaveCustomization() {
    const std::string& n = gameObject()->name;
    auto& p = Prefs();
    // Taken through the getter, so a distance changed directly on the collider is what gets saved.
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
    // Loading uses the setters so that stored numbers get the same finite check and clamp, and
    // reach the colliders.
    SetRearSuspension(p.GetFloat(customizationKey(n, "RearSuspension"), rearSuspension()));
    SetFrontCamber(p.GetFloat(customizationKey(n, "FrontCamber"), frontCamber_));
    SetRearCamber(p.GetFloat(customizationKey(n, "RearCamber"), rearCamber_));
    nitrousFitted_ = p.GetInt(customizationKey(n, "Nitrous"), nitrousFitted_ ? 1 : 0) == 1;
    turboFitted_ = p.GetInt(customizationKey(n, "Turbo"), turboFitted_ ? 1 : 0) == 1;
}

// ---- wheels -----------------------------------------------------------------------------------

const VehicleWheel& VehicleController::wheel(WheelSlot slot) const {
    switch (slot) {
        case WheelSlot::FrontLeft:
            return frontLeft;
        case WheelSlot::FrontRight:
            return frontRight;
        case WheelSlot::RearLeft:
            return rearLeft;
        case WheelSlot::RearRight:
            // Leaves the switch for the return below it, so the function returns a wheel for every
            // slot value.
            break;
    }
    return rearRight;
}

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
    // Looked up on first use and then kept. A failed lookup is tried again on the next call, so a
    // body added later is found.
    if (!body_) body_ = GetComponent<RigidBody>();
    return body_.get();
}

float VehicleController::speed() const {
    RigidBody* rb = body();
    // Metres per second to km/h: 20 m/s reads 72. This is the full velocity, sideways and vertical
    // motion included, unlike the forward speed FixedUpdate works with.
    return rb ? rb->velocity().magnitude() * 3.6f : 0;
}

void VehicleController::FixedUpdate() {
    const float dt = Time::fixedDeltaTime();
    const DriveInput in = DriveInput::read(canControl_);
    // Done before the body check, so the steering keeps easing on a kinematic car. Without control
    // in.steer is 0 and the wheels return to straight. With steerSpeed 4 and a 0.02 s step it
    // moves by at most 0.08.
    steer_ = Mathf::MoveTowards(steer_, in.steer, steerSpeed * dt);
    RigidBody* rb = body();
    if (!rb || rb->isKinematic()) return;

    const float v = forwardSpeed(*rb);  // m/s, negative backwards
    const float kmh = std::fabs(v) * 3.6f;

    nitrousActive_ =
        nitrousFitted_ && engineRunning_ && in.nitrous && in.throttle > 0 && nitrousLeft_ > 0;
    // nitrousLeft_ is a share of a full charge, from 0 to 1. With nitrousSeconds at 5, a 0.02 s
    // step uses 0.004, so a full charge lasts 5 s. It refills whenever nitrous is not active, even
    // with the engine off.
    if (nitrousActive_)
        nitrousLeft_ = std::max(0.0f, nitrousLeft_ - dt / std::max(nitrousSeconds, 1e-3f));
    else
        nitrousLeft_ = std::min(1.0f, nitrousLeft_ + nitrousRefill * dt);
    const bool spooling = turboFitted_ && engineRunning_ && in.throttle > 0.5f;
    const float spool = dt / std::max(turboSpoolTime, 1e-3f);
    // Pressure falls twice as fast as it builds: with turboSpoolTime 2 it fills in 2 s and empties
    // in 1 s.
    turboPressure_ = std::clamp(turboPressure_ + (spooling ? spool : -2 * spool), 0.0f, 1.0f);
    // The two bonuses add up rather than multiply: nitrousBoost 0.5 with turboBoost 0.3 at full
    // pressure gives 1.8, not 1.95.
    const float boost =
        1 + (nitrousActive_ ? nitrousBoost : 0) + (turboFitted_ ? turboBoost * turboPressure_ : 0);

    // Pedals fades the drive out near the limit, so extra torque alone would gain nothing at top
    // speed. The limit rises by a third of the boost: 180 km/h with nitrousBoost 0.6 becomes 216.
    const float top = nitrousActive_ ? maxSpeed * (1 + nitrousBoost / 3) : maxSpeed;
    const Pedals pedals = Pedals::from(in, v, top, maxReverseSpeed);
    float drive = pedals.drive;
    const float brake = pedals.brake;
    // A stopped engine takes away the drive alone; braking and steering still work.
    if (!engineRunning_) drive = 0;

    int driven = 0;
    // Counts the driven wheels that have a collider, so the whole torque is shared among those
    // present. With maxEngineTorque 400, driveRatio 3, full drive and no boost, four wheels get
    // 300 each and two get 600. With none, the division is skipped.
    for (WheelSlot s : kSlots)
        if (drives(driveWheels, s) && wheelCollider(s)) ++driven;
    const float wheelTorque =
        driven ? drive * maxEngineTorque * driveRatio * boost / float(driven) : 0;
    // Both must be off. A car left with its engine running is not held by the brakes and can roll.
    const bool parked = !canControl_ && !engineRunning_;
    // Steering narrows as speed rises: with maxSteerAngle 30 and highSpeedSteer 0.4, full lock at
    // half of maxSpeed is 30 x 0.7 = 21 degrees.
    const float steerAngle =
        steer_ * maxSteerAngle * Mathf::Lerp(1, highSpeedSteer, kmh / std::max(maxSpeed, 1.0f));

    bool grounded = false;
    for (WheelSlot s : kSlots) {
        WheelCollider* w = wheelCollider(s);
        if (!w) continue;
        grounded = grounded || w->isGrounded();
        const float motor = drives(driveWheels, s) ? wheelTorque : 0;
        float b = brake * brakeTorque;
        // The brakes combine by taking the strongest, not the sum. The handbrake works on the rear
        // wheels alone.
        if (in.handbrake && !isFront(s)) b = std::max(b, handbrakeTorque);
        if (parked) b = std::max(b, brakeTorque);
        // Slows a coasting car. It is decided wheel by wheel, so the undriven axle of a
        // two-wheel-drive car feels it under power as well.
        if (b == 0 && motor == 0) b = rollingResistance;
        w->motorTorque = motor;
        w->brakeTorque = b;
        w->steerAngle = isFront(s) ? steerAngle : 0;
    }

    // Grows with the square of speed, as a percentage of the car's weight at 100 km/h: downForce
    // 50 gives half the weight there and twice the weight at 200. It pushes along the car's own
    // down axis, so it needs a wheel on the ground; otherwise it would drive an airborne car
    // whichever way its underside faces.
    if (grounded && downForce > 0) {
        const float share = downForce / 100 * (kmh / 100) * (kmh / 100);
        rb->AddForce(-rb->transform()->up() * (rb->mass() * 9.81f * share));
    }
}

void VehicleController::LateUpdate() {
    const Vector3 fwd = transform()->forward();
    // Camber is applied here, to the models; the colliders are not tilted, so it does not change
    // the torques or angles set above.
    for (WheelSlot s : kSlots) wheel(s).placeModel(camber(s), isLeft(s), fwd);
}

REGISTER_ENUM(ControllerType, "Keyboard", "Touch", "Gamepad");
REGISTER_ENUM(DriveWheels, "Front", "Rear", "All");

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
    .field(propertyField<VehicleController, bool>("engineRunning",
                                                  &VehicleController::engineRunning,
                                                  [](VehicleController& c, bool on) {
                                                      // Writing the property takes the same path as game
                                                      // code, so whatever starting or stopping does
                                                      // happens here too.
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
