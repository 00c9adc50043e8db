#pragma once
// The helicopter: a rigid body lifted by its rotor. While the controller is enabled it flies
// from its inputs; disabled, it does nothing (the game hides it then). Its origin is the
// bottom of the skids.
//
//   moveInput     x slides sideways, y climbs (+1) or descends (-1); 0 holds the height
//   tiltInput     x banks right (+1) or left, y pitches the nose down (+1) or up; the tilted
//                 rotor carries it that way, up to maxTilt
//   turnInput     turns right (+1) or left about its up axis
//   engineForce   the rotor's lift in newtons now, set each step from what the inputs ask;
//                 the rotor spools up over spoolTime after the controller is enabled, and
//                 until then gives less than it takes to hover
//   isOnGround    whether the skids are on the ground, measured while enabled (the game also
//                 sets it when the player leaves). On the ground it sits level and idles
//                 until asked to climb.
//   maxHeight     its ceiling, in metres above the world's ground level (groundLevel, a world
//                 height): the climb fades over the last metres below it, as the descent
//                 fades near the ground, so it levels off there however long it is asked up;
//                 put above it, it sinks back to it
//
// With useInputAxes the input layer adds to those fields: Vertical pitches, Horizontal turns,
// Lift climbs; the fields themselves are what code and on-screen controls set.
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace eng {

class RigidBody;

class HelicopterController : public Behaviour {
public:
    Vector2 moveInput;
    Vector2 tiltInput;
    float turnInput = 0;
    float engineForce = 0;
    bool isOnGround = true;
    bool useInputAxes = true;

    float climbSpeed = 6;  // m/s at full climb or descent
    // Descending, it slows to 0.8 m/s for each metre above the ground it sees (up
    // to slowDownHeight below it), and to landingSpeed for the touch-down.
    float landingSpeed = 1;            // m/s
    float slowDownHeight = 10;         // metres
    float maxTilt = 20;                // degrees
    float turnSpeed = 60;              // degrees per second
    float slideAcceleration = 3;       // m/s² at full sideways slide
    float spoolTime = 2;               // seconds for the rotor to reach full speed
    float horizontalDrag = 0.2f;       // share of the ground speed lost per second
    float steadyRate = 3;              // how fast the attitude closes on its target, per second
    float groundCheckDistance = 0.3f;  // metres below the skids that count as on the ground
    float maxHeight = 150;             // metres above groundLevel
    float groundLevel = 0;             // the world's ground, as a world height

    RigidBody* body() const;
    // Metres from the skids down to the ground, up to slowDownHeight; that when nothing is
    // there.
    float heightAboveGround() const { return height_; }
    float rotorSpeed() const { return rotor_; }  // 0 stopped to 1 full speed

    void OnEnable() override { rotor_ = 0; }
    void FixedUpdate() override;

private:
    // Ground below, ignoring its own colliders.
    float probeGround() const;

    float height_ = 0;
    float rotor_ = 0;
    mutable Ref<RigidBody> body_;
};

}  // namespace eng
