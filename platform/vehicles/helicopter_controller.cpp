#include "platform/vehicles/helicopter_controller.h"

#include <algorithm>

#include "platform/core/read_only_field.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/vehicles/drive.h"

namespace eng {
namespace {
constexpr float kProbeLift = 0.5f;  // the ground ray starts this far above the skids
constexpr float kClimbGain = 4;     // per second: how hard the lift chases the wanted climb
constexpr float kLiftRate = 5;      // hover lifts per second the lift may change by
constexpr float kEasing = 0.8f;     // per second: the fastest descent for each metre of height
}  // namespace

RigidBody* HelicopterController::body() const {
    if (!body_) body_ = GetComponent<RigidBody>();
    return body_.get();
}

float HelicopterController::probeGround() const {
    const Vector3 from = transform()->position() + Vector3::up() * kProbeLift;
    for (const RaycastHit& h :
         Physics::RaycastAll(from, -Vector3::up(), kProbeLift + slowDownHeight))
        if (h.rigidbody != body()) return std::max(0.0f, h.distance - kProbeLift);
    return slowDownHeight;
}

void HelicopterController::FixedUpdate() {
    RigidBody* rb = body();
    if (!rb || rb->isKinematic()) return;
    const float dt = Time::fixedDeltaTime();

    Vector2 move = moveInput, tilt = tiltInput;
    float turn = turnInput;
    if (useInputAxes) {
        tilt.y += Input::GetAxis("Vertical");
        turn += Input::GetAxis("Horizontal");
        move.y += Input::GetAxis("Lift");
    }
    move = {std::clamp(move.x, -1.0f, 1.0f), std::clamp(move.y, -1.0f, 1.0f)};
    tilt = {std::clamp(tilt.x, -1.0f, 1.0f), std::clamp(tilt.y, -1.0f, 1.0f)};
    turn = std::clamp(turn, -1.0f, 1.0f);

    height_ = probeGround();
    isOnGround = height_ <= groundCheckDistance;
    const Transform& t = *transform();
    const Vector3 velocity = rb->velocity();
    const float g = Physics::gravity().magnitude();
    const float hover = rb->mass() * g;

    // Sitting on the ground with nothing asking it up: the rotor idles down.
    const bool idle = isOnGround && move.y <= 0;
    rotor_ = std::clamp(rotor_ + (idle ? -dt : dt) / std::max(spoolTime, 1e-3f), 0.0f, 1.0f);
    float wanted = 0;
    if (!idle) {
        // Up no faster than 0.8 m/s for each metre left below the ceiling, so it levels off
        // under it rather than meeting a wall, and sinks back when above it. Down no faster
        // than 0.8 m/s for each metre left, and never below the landing speed, so it settles
        // onto the ground.
        const float headroom = groundLevel + maxHeight - t.position().y;
        const float climb =
            std::max(std::min(move.y * climbSpeed, std::max(headroom * kEasing, -climbSpeed)),
                     -std::max(landingSpeed, height_ * kEasing));
        const float upright = std::max(0.5f, Vector3::Dot(t.up(), Vector3::up()));
        wanted = rb->mass() * (g + kClimbGain * (climb - velocity.y)) / upright;
    }
    wanted = std::clamp(wanted, 0.0f, 2 * hover * rotor_);
    engineForce = Mathf::MoveTowards(engineForce, wanted, kLiftRate * hover * dt);
    rb->AddForce(t.up() * engineForce);
    if (isOnGround) return;

    Vector3 side = t.right();
    side.y = 0;
    const Vector3 ground{velocity.x, 0, velocity.z};
    rb->AddForce((side.normalized() * (move.x * slideAcceleration) - ground * horizontalDrag) *
                 rb->mass());
    // Banking right is a negative roll; pitching the nose down is a negative pitch.
    const float yaw = turn * turnSpeed * Mathf::Deg2Rad;
    attitude::steer(*rb, -tilt.x * maxTilt * Mathf::Deg2Rad, -tilt.y * maxTilt * Mathf::Deg2Rad,
                    steadyRate, true, &yaw);
}

REGISTER(HelicopterController)
    .FIELD(moveInput)
    .FIELD(tiltInput)
    .FIELD(turnInput)
    .FIELD(engineForce)
    .FIELD(isOnGround)
    .FIELD(useInputAxes)
    .FIELD(climbSpeed)
    .FIELD(landingSpeed)
    .FIELD(slowDownHeight)
    .FIELD(maxTilt)
    .FIELD(turnSpeed)
    .FIELD(slideAcceleration)
    .FIELD(spoolTime)
    .FIELD(horizontalDrag)
    .FIELD(steadyRate)
    .FIELD(groundCheckDistance)
    .FIELD(maxHeight)
    .FIELD(groundLevel)
    .field(readOnlyField("heightAboveGround", &HelicopterController::heightAboveGround,
                         "follows from the ground below"))
    .field(readOnlyField("rotorSpeed", &HelicopterController::rotorSpeed, "follows from use"));

}  // namespace eng
