/*
 * Drives a car directly from the input axes, with the work split between the two update steps.
 * Each frame reads the body's velocity and derives from it the speed, the reversing flag and the
 * engine pitch; each physics step writes steer and torque to the wheel colliders and moves the
 * visible wheels to match. Start must run first to find a body and an audio source where none are
 * set.
 */
#include "world/smart_car_controller.h"

#include <cmath>

#include "platform/input/input.h"

namespace gearloft {
using namespace eng;

namespace {
// The visible wheel sits where the collider says, suspension and steer included.
void placeVisual(WheelCollider* wheel) {
    // GetChild(0) needs a child to exist; a collider without one still drives, it just has nothing
    // to show.
    if (wheel->transform()->childCount() == 0) return;
    Vector3 position;
    Quaternion rotation;
    wheel->GetWorldPose(position, rotation);
    wheel->transform()->GetChild(0)->SetPositionAndRotation(position, rotation);
}
}  // namespace

void SmartCarController::BrakeLight(bool on) {
    for (auto& light : BrakeLights)
        if (light) light->intensity = on ? kBrakeLightOn : 0;
}

float SmartCarController::WholeKmh(float unitsPerSecond) {
    // nearbyint rounds halves to even in the default rounding mode, which we never change.
    return std::nearbyint(unitsPerSecond * 3.6f);
}

float SmartCarController::EnginePitch(float speedKmh, float multiplier) {
    return Mathf::Clamp(speedKmh * 0.01f * multiplier, kMinPitch, kMaxPitch);
}

void SmartCarController::Start() {
    if (!rigid) rigid = GetComponent<RigidBody>();
    if (!source) source = GetComponent<AudioSource>();
    if (source) {
        source->clip = EngineSound;
        source->loop = true;
        source->Play();
    }
}

void SmartCarController::Update() {
    if (rigid) {
        const Vector3 velocity = rigid->velocity();
        Speed = WholeKmh(velocity.magnitude());
        // Measured along the car's own forward axis, so sliding sideways or falling does not count
        // as reversing.
        isReversed = transform()->InverseTransformDirection(velocity).z < -1;
    }
    // Both pedals released leaves the lights as they were.
    const float pedal = Input::GetAxis("Vertical");
    // Any negative pedal lights them, so they also burn while the car backs up under power.
    if (pedal != 0) BrakeLight(pedal < 0);
    RPM = Speed * 0.01f;
    if (source) source->pitch = EnginePitch(Speed, PerformanceMultiplier);
}

void SmartCarController::FixedUpdate() {
    const float motor = maxMotorTorque * Input::GetAxis("Vertical");
    const float steering = maxSteeringAngle * Input::GetAxis("Horizontal");
    // The two flags are independent: an axle may steer, drive, do both or only roll, and its
    // wheels are posed in every case.
    for (const AxleInfo& axle : axleInfos) {
        for (WheelCollider* wheel : {axle.leftWheel.get(), axle.rightWheel.get()}) {
            if (!wheel) continue;
            if (axle.steering) wheel->steerAngle = steering;
            if (axle.motor) wheel->motorTorque = motor;
            placeVisual(wheel);
        }
    }
}

REGISTER_RECORD(AxleInfo).FIELD(leftWheel).FIELD(rightWheel).FIELD(motor).FIELD(steering);

REGISTER(SmartCarController)
    .FIELD(axleInfos)
    .FIELD(maxMotorTorque)
    .FIELD(maxSteeringAngle)
    .FIELD(rigid)
    .FIELD(BrakeLights)
    .FIELD(source)
    .FIELD(EngineSound)
    .FIELD(PerformanceMultiplier)
    .FIELD(Speed)
    .FIELD(RPM)
    .FIELD(isReversed)
    .method("BrakeLight", &SmartCarController::BrakeLight);

}  // namespace gearloft
