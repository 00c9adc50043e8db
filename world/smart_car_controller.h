#pragma once
// A simple car of our own, without the vehicle controller: wheel colliders driven straight
// from the Vertical and Horizontal axes, a looped engine sound whose pitch follows the speed,
// brake lights, and the speed in whole km/h that the dashboard, the engine upgrades and the
// chase camera read.
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/light.h"

namespace gearloft {

// One axle. Each wheel collider's first child is the wheel that shows.
struct AxleInfo : eng::Record {
    eng::Ref<eng::WheelCollider> leftWheel;
    eng::Ref<eng::WheelCollider> rightWheel;
    bool motor = false;     // driven
    bool steering = false;  // steered
};

class SmartCarController : public eng::Behaviour {
public:
    static constexpr float kBrakeLightOn = 5;
    static constexpr float kMinPitch = 0.5f, kMaxPitch = 2;

    std::vector<AxleInfo> axleInfos;
    float maxMotorTorque = 0;        // at full throttle; the engine upgrades raise it
    float maxSteeringAngle = 0;      // degrees at full steer
    eng::Ref<eng::RigidBody> rigid;  // its own when unset
    std::vector<eng::Ref<eng::Light>> BrakeLights;
    eng::Ref<eng::AudioSource> source;  // its own when unset
    std::shared_ptr<eng::AudioClip> EngineSound;
    float PerformanceMultiplier = 1;  // engine pitch factor: 1.5 and 2 at engine levels 2 and 3
    float Speed = 0;                  // whole km/h
    float RPM = 0;                    // Speed x 0.01
    bool isReversed = false;          // backing up faster than 1 unit a second

    void BrakeLight(bool on);
    // Whole km/h from units a second, halves to the even neighbour as the dashboard shows it.
    static float WholeKmh(float unitsPerSecond);
    // The engine loop's pitch at a speed: RPM x the multiplier, within kMinPitch to kMaxPitch.
    static float EnginePitch(float speedKmh, float multiplier);

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
};

}  // namespace gearloft
