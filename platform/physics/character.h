#pragma once
// The on-foot character: a capsule that walks on the ground, steps over kerbs, slides along
// walls and jumps (Bullet's kinematic character controller), and the behaviour that drives it
// from the input axes.
#include "platform/physics/physics.h"

namespace eng {

// Stands on its object's position: the capsule's bottom is at `center` - height / 2. Gravity
// is the world's. Triggers see it like any collider; bodies bump into it as into a wall.
class CharacterController : public CapsuleCollider {
public:
    CharacterController();

    float stepOffset = 0.3f;  // tallest step it walks up
    float slopeLimit = 45;    // degrees: steepest ground it stands on

    // Horizontal speed in world units per second, kept until changed.
    Vector3 walkVelocity() const { return walk_; }
    void setWalkVelocity(Vector3 v);
    // Leaves the ground at the speed, upwards; false (and nothing happens) when in the air.
    bool Jump(float speed);
    bool isGrounded() const;
    // How fast it moved over the last step.
    Vector3 velocity() const { return measured_; }

private:
    friend struct physics_detail::Access;
    Vector3 walk_;
    float pendingJump_ = 0;
    Vector3 measured_;
};

// Vertical walks forward and back, Horizontal turns, Jump jumps. The mouse moved sideways
// (with no button held: a held one is a click or a drag on the touch controls) and the
// gamepad's right stick turn the view too.
class CharacterInput : public Behaviour {
public:
    float walkSpeed = 4;           // units per second at full input
    float turnSpeed = 120;         // degrees per second at full input
    float jumpSpeed = 5;           // units per second upwards
    float mouseLookSpeed = 0.25f;  // degrees per pixel the mouse moves sideways

    void Update() override;
};

}  // namespace eng
