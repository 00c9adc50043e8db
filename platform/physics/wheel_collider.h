#pragma once
// A wheel of a rigid body: a ray down the body's -y from the wheel's position, with a sprung
// suspension and tyre grip, driven by motor and brake torque and turned by the steer angle.
// The wheels of one body make one raycast vehicle.
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"

namespace eng {

namespace physics_detail {
struct WheelRec;
struct Access;
}  // namespace physics_detail

class RigidBody;

struct JointSpring : Record {
    float spring = 35000;  // newtons per metre of compression
    float damper = 4500;   // newtons per metre per second
};

class WheelCollider : public Behaviour {
public:
    ~WheelCollider() override;

    float radius = 0.5f;
    // How far the wheel hangs below its position when nothing presses on it.
    float suspensionDistance = 0.3f;
    JointSpring suspensionSpring;
    // Grip: the largest tyre force as a multiple of the load on the wheel.
    float friction = 1.5f;
    float motorTorque = 0;  // newton metres; positive drives forward
    // Newton metres; a braking wheel gets no drive.
    float brakeTorque = 0;
    float steerAngle = 0;  // degrees; positive turns right

    bool isGrounded() const;
    // Where the wheel is, with the suspension's travel, the steer angle and its roll; the
    // wheel's own transform when it is not on an active body.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    // Turns per minute, from the last step.
    float rpm() const;
    RigidBody* attachedRigidBody() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct physics_detail::Access;
    physics_detail::WheelRec* rec_ = nullptr;
};

}  // namespace eng
