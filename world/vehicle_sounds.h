#pragma once
// What a driven car, bike or helicopter sounds like: its engine loop, pitched by the speed as
// SmartCarController pitches its own, a tyre skid while a grounded wheel slides, and a crash
// when the body's speed changes harder in one step than driving or braking ever does.
//
// It sits beside the vehicle's controller on the same object and sounds only while that
// vehicle is driven (a car's engine running, a bike under control, a helicopter flown), so the cars
// parked about the map stay quiet. Each sound has a source of its own.
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/physics/physics.h"
#include "platform/physics/wheel_collider.h"

namespace gearloft {

class VehicleSounds : public eng::Behaviour {
public:
    eng::Ref<eng::AudioSource> engine;
    std::shared_ptr<eng::AudioClip> EngineSound;
    float PerformanceMultiplier = 1;  // as SmartCarController's: the engine upgrades' pitch factor

    eng::Ref<eng::AudioSource> skid;
    std::shared_ptr<eng::AudioClip> SkidSound;
    // Metres a second that a grounded tyre slides over the road, sideways or along, before it
    // is heard: a hard turn at speed, a locked wheel, a wheelspin.
    float skidSlip = 3;

    eng::Ref<eng::AudioSource> crash;
    std::vector<std::shared_ptr<eng::AudioClip>> crashs;
    // Metres a second of speed lost or gained in one physics step; full braking loses about
    // half a metre a second in one, a wall met at 30 km/h several.
    float crashSpeedChange = 4;
    float crashGap = 0.5f;  // seconds before another crash can sound
    // A crash of the car the player drives (the last given control) also shakes the camera,
    // as a crash trigger's does; other vehicles' crashes only sound.
    bool UseShake = true;

    float Speed = 0;  // whole km/h
    float slip = 0;   // the fastest-sliding grounded tyre's slide, metres a second

    bool driven() const;
    bool isSkidding() const { return skidding_; }

    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDisable() override;

private:
    std::vector<eng::WheelCollider*> wheels() const;
    float measureSlip() const;
    void stopAll();
    void crashed();

    eng::RigidBody* body_ = nullptr;
    bool skidding_ = false;
    bool haveLast_ = false;
    eng::Vector3 lastVelocity_, lastPosition_;
    float lastCrash_ = -1e9f;
};

}  // namespace gearloft
