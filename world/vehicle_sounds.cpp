/*
 * Physics steps measure the tyre slide and look for crashes; frame updates turn the speed and the
 * last measured slide into the engine and skid loops. Both do nothing without the rigid body that
 * Start looks up. While the vehicle is not driven, the frame update silences the loops and the
 * physics step drops its motion history.
 */
#include "world/vehicle_sounds.h"

#include <algorithm>
#include <cmath>

#include "platform/core/random.h"
#include "platform/core/read_only_field.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/vehicles/bike_controller.h"
#include "platform/vehicles/helicopter_controller.h"
#include "platform/vehicles/vehicle_controller.h"
#include "view/cameras/collision_shake.h"
#include "world/smart_car_controller.h"

namespace gearloft {
using namespace eng;

namespace {
// Update calls this each frame, so a source already playing the clip is left alone and its loop
// runs on instead of being started anew.
void playLooped(AudioSource* s, const std::shared_ptr<AudioClip>& clip) {
    if (!s || !clip) return;
    if (s->isPlaying() && s->playingClip() == clip) return;
    s->clip = clip;
    s->loop = true;
    s->Play();
}

void stop(AudioSource* s) {
    if (s && s->isPlaying()) s->Stop();
}
}  // namespace

// The first controller found decides: a car with its engine off is undriven, whatever else sits on
// the object.
bool VehicleSounds::driven() const {
    if (auto* car = GetComponent<VehicleController>()) return car->engineRunning();
    if (auto* bike = GetComponent<BikeController>()) return bike->canControl();
    // Enabled only while someone flies it; its rotor idles down on the ground, but the
    // player sitting in it should still hear it.
    if (auto* heli = GetComponent<HelicopterController>()) return heli->isActiveAndEnabled();
    return false;
}

std::vector<WheelCollider*> VehicleSounds::wheels() const {
    std::vector<WheelCollider*> out;
    if (auto* car = GetComponent<VehicleController>()) {
        for (const VehicleWheel* w :
             {&car->frontLeft, &car->frontRight, &car->rearLeft, &car->rearRight})
            if (w->collider) out.push_back(w->collider.get());
    } else if (auto* bike = GetComponent<BikeController>()) {
        for (const VehicleWheel* w : {&bike->frontWheel, &bike->rearWheel})
            if (w->collider) out.push_back(w->collider.get());
    }
    // A helicopter gets an empty list, so its slip stays 0 and it never skids.
    return out;
}

float VehicleSounds::measureSlip() const {
    float most = 0;
    for (WheelCollider* w : wheels()) {
        // A wheel in the air may spin freely, which would otherwise count as slide.
        if (!w->isGrounded()) continue;
        Vector3 at;
        Quaternion pose;
        w->GetWorldPose(at, pose);
        // The tyre's heading: the wheel's forward turned by its steer about the body's up.
        const Vector3 up = transform()->up();
        const Vector3 heading =
            Quaternion::AngleAxis(w->steerAngle, up) * w->transform()->forward();
        const Vector3 side = Vector3::Cross(up, heading).normalized();
        const Vector3 ground = body_->GetPointVelocity(at);
        // Turns per minute become metres a second at the tread: 600 rpm on a 0.3 m radius is about
        // 18.8. A locked wheel gives 0, so the whole ground speed counts as slide.
        const float rolling = w->rpm() * 2 * Mathf::PI / 60 * w->radius;
        const float along = Vector3::Dot(ground, heading) - rolling;
        const float across = Vector3::Dot(ground, side);
        // The two slides combine as a vector, 3 along and 4 across making 5, and the worst wheel
        // wins.
        most = std::max(most, std::sqrt(along * along + across * across));
    }
    return most;
}

void VehicleSounds::Start() { body_ = GetComponent<RigidBody>(); }

void VehicleSounds::FixedUpdate() {
    if (!body_) return;
    const Vector3 velocity = body_->velocity(), position = transform()->position();
    if (!driven()) {
        // Without this, the first step of the next drive would be compared with an old velocity
        // and could pass for a crash.
        haveLast_ = false;
        return;
    }
    if (haveLast_) {
        const float dt = Time::fixedDeltaTime();
        const float change = (velocity - lastVelocity_).magnitude();
        // A body put back by code (a return to a safe spot) also loses its speed at once, but
        // it jumps further than its speed could carry it: that is no crash.
        const float reach = (velocity.magnitude() + lastVelocity_.magnitude()) * dt + 0.5f;
        // Stopping from 20 m/s in a 0.02 s step gives a reach of 0.9 m.
        const bool moved = (position - lastPosition_).magnitude() <= reach;
        if (change > crashSpeedChange && moved && Time::time() - lastCrash_ >= crashGap) crashed();
    }
    lastVelocity_ = velocity;
    lastPosition_ = position;
    haveLast_ = true;
    slip = measureSlip();
}

void VehicleSounds::crashed() {
    // Stamped even when no clip is set, so crashGap also spaces out the camera shakes.
    lastCrash_ = Time::time();
    if (crash && !crashs.empty()) {
        crash->clip = crashs[size_t(Random::Range(0, int(crashs.size())))];
        crash->loop = false;
        crash->Play();
    }
    // Only the player's own car: traffic or an opponent crashing elsewhere leaves the view.
    auto* car = GetComponent<VehicleController>();
    if (!UseShake || !car || car != VehicleController::activeVehicle.get()) return;
    if (CollisionShake* shake = CollisionShake::first()) shake->CollisionAnimation();
}

void VehicleSounds::Update() {
    if (!body_) return;
    Speed = SmartCarController::WholeKmh(body_->velocity().magnitude());
    if (!driven()) {
        stopAll();
        return;
    }
    playLooped(engine.get(), EngineSound);
    if (engine) engine->pitch = SmartCarController::EnginePitch(Speed, PerformanceMultiplier);
    skidding_ = slip > skidSlip;
    if (skidding_)
        playLooped(skid.get(), SkidSound);
    else
        stop(skid.get());
}

void VehicleSounds::OnDisable() { stopAll(); }

// The crash source is left to finish. Clearing slip keeps an old slide from sounding before the
// next physics step measures again.
void VehicleSounds::stopAll() {
    stop(engine.get());
    stop(skid.get());
    skidding_ = false;
    slip = 0;
}

REGISTER(VehicleSounds)
    .FIELD(engine)
    .FIELD(EngineSound)
    .FIELD(PerformanceMultiplier)
    .FIELD(skid)
    .FIELD(SkidSound)
    .FIELD(skidSlip)
    .FIELD(crash)
    .FIELD(crashs)
    .FIELD(crashSpeedChange)
    .FIELD(crashGap)
    .FIELD(UseShake)
    .FIELD(Speed)
    .FIELD(slip)
    .field(readOnlyField("driven", &VehicleSounds::driven, "follows from the vehicle"))
    .field(readOnlyField("isSkidding", &VehicleSounds::isSkidding, "follows from the tyres"));

}  // namespace gearloft
