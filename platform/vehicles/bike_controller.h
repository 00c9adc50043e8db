#pragma once
// The motorbike: a rigid body on a front and a rear wheel collider, ridden from the same axes
// and buttons as the car while control is on. Two wheels in a line cannot stand by
// themselves, so an upright assistant holds the lean: level when slow, into the turn as speed
// builds. With `wheelie` on and the rear wheel on the ground, the assistant lifts the nose to
// `wheelieAngle` instead of leaving the pitch to the wheels.
//
// What the game sets: setCanControl (the ride's start and end), wheelie (the wheelie button's
// press and release), and the camera through bikeCamera (enabled for the ride, disabled for
// cuts). Its drag is the rigid body's own.
#include "platform/core/object.h"
#include "platform/vehicles/drive.h"

namespace eng {

class BikeCamera;
class RigidBody;

class BikeController : public Behaviour {
public:
    VehicleWheel frontWheel, rearWheel;
    Ref<BikeCamera> bikeCamera;
    bool wheelie = false;
    float maxSpeed = 140;       // km/h
    float maxReverseSpeed = 10;  // km/h
    float engineTorque = 900;   // N·m on the rear wheel at full throttle
    float brakeTorque = 1500;   // N·m per wheel
    float rollingResistance = 20;
    float maxSteerAngle = 25;   // degrees, standing still
    float highSpeedSteer = 0.3f;
    float steerSpeed = 4;       // steer input travel per second
    float maxLean = 30;         // degrees at full steer once up to leanSpeed
    float leanSpeed = 30;       // km/h
    float wheelieAngle = 30;    // degrees, nose up
    float uprightRate = 8;      // how fast lean and wheelie close on their targets, per second

    bool canControl() const { return canControl_; }
    void setCanControl(bool on) { canControl_ = on; }
    void ControlOn() { setCanControl(true); }
    void ControlOff() { setCanControl(false); }
    void WheelieOn() { wheelie = true; }
    void WheelieOff() { wheelie = false; }

    float speed() const;  // km/h
    float steerInput() const { return steer_; }
    float leanAngle() const;   // degrees, positive leaning left
    float pitchAngle() const;  // degrees, positive nose up
    RigidBody* body() const;

    void FixedUpdate() override;
    void LateUpdate() override;

private:
    bool canControl_ = false;
    float steer_ = 0;
    mutable Ref<RigidBody> body_;
};

}  // namespace eng
