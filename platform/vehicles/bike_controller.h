#pragma once
// The motorbike: a rigid body on a front and a rear wheel collider, ridden from the same axes
// and buttons as the car while control is on. Two wheels in a line cannot stand by
// themselves, so an upright assistant keeps the body level across; the lean into a turn (as
// far as the turn needs) is shown by tilting the visible model, since the wheels' suspension
// rays would lose the road under a leaning body. With `wheelie` on and the rear wheel on the
// ground, the assistant lifts the nose to `wheelieAngle` instead of leaving the pitch to the
// wheels.
//
// What the game sets: setCanControl (the ride's start and end) and wheelie (the wheelie
// button's press and release). bikeCamera is the bike's camera object, which the game films the
// ride from; the bike itself never moves it. Its drag is the rigid body's own.
#include "platform/core/object.h"
#include "platform/vehicles/drive.h"

namespace eng {

class RigidBody;

class BikeController : public Behaviour {
public:
    VehicleWheel frontWheel, rearWheel;
    Ref<Transform> model;  // the visible bike and rider, leaned into turns; may be empty
    Ref<GameObject> bikeCamera;  // the ride's camera object
    bool wheelie = false;
    float maxSpeed = 140;        // km/h
    float maxReverseSpeed = 10;  // km/h
    float engineTorque = 500;    // N·m on the rear wheel at full throttle
    float brakeTorque = 1500;    // N·m per wheel
    float rollingResistance = 20;
    float maxSteerAngle = 25;  // degrees, at walking pace
    // Sideways acceleration a full-lock turn asks for at speed (m/s²): the steer angle
    // shrinks as speed grows so the tyres can hold the turn, and the bike leans for it.
    float turnGrip = 6;
    float steerSpeed = 4;     // steer input travel per second
    float maxLean = 35;       // degrees
    float wheelieAngle = 30;  // degrees, nose up
    float uprightRate = 8;    // how fast lean and wheelie close on their targets, per second

    bool canControl() const { return canControl_; }
    void setCanControl(bool on) { canControl_ = on; }
    void ControlOn() { setCanControl(true); }
    void ControlOff() { setCanControl(false); }
    void WheelieOn() { wheelie = true; }
    void WheelieOff() { wheelie = false; }

    float speed() const;  // km/h
    float steerInput() const { return steer_; }
    float leanAngle() const { return lean_ * Mathf::Rad2Deg; }  // shown; positive leans left
    float rollAngle() const;   // the body's, degrees, positive leaning left
    float pitchAngle() const;  // degrees, positive nose up
    RigidBody* body() const;

    void FixedUpdate() override;
    void LateUpdate() override;

private:
    bool canControl_ = false;
    float steer_ = 0;
    float lean_ = 0;  // radians
    mutable Ref<RigidBody> body_;
};

}  // namespace eng
