#include "view/cameras/chase_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/vehicles/bike_controller.h"
#include "view/cameras/camera_clearance.h"

namespace gearloft {
using namespace eng;

namespace {

// The vehicle's heading on the ground; none when it points straight up or down.
Vector3 flatForward(const Transform& t) {
    Vector3 f = t.forward();
    f.y = 0;
    return f.normalized();
}

// `heading` turned towards `goal` (both flat, unit length) until it trails by at most `limit`
// degrees.
Vector3 withinAngle(Vector3 heading, Vector3 goal, float limit) {
    const float from = std::atan2(heading.x, heading.z);
    const float to = std::atan2(goal.x, goal.z);
    const float gap = std::remainder(from - to, 2 * Mathf::PI);
    const float most = std::max(0.0f, limit) * Mathf::Deg2Rad;
    if (std::fabs(gap) <= most) return heading;
    const float yaw = to + std::clamp(gap, -most, most);
    return {std::sin(yaw), 0, std::cos(yaw)};
}

}  // namespace

Vector3 ChaseCamera::spotBehind(const Transform& t, Vector3 heading) const {
    return t.position() - heading * distance + Vector3::up() * height;
}

void ChaseCamera::lookFrom(Vector3 at, const Transform& t) {
    const Vector3 eye = t.position() + Vector3::up() * lookHeight;
    at = clearSpot(eye, at, &t);
    transform()->setPosition(at);
    Vector3 look = eye - at;
    if (look.sqrMagnitude() > 1e-8f) transform()->setRotation(Quaternion::LookRotation(look));
}

void ChaseCamera::Snap() {
    const Transform* t = followed();
    if (!t) return;
    if (Vector3 f = flatForward(*t); f != Vector3::zero()) heading_ = f;
    lookFrom(spotBehind(*t, heading_), *t);
}

void ChaseCamera::LateUpdate() {
    const Transform* t = followed();
    if (!t) return;
    const float dt = Time::deltaTime();
    if (Vector3 f = flatForward(*t); f != Vector3::zero()) {
        Vector3 eased = Vector3::Lerp(heading_, f, dt * turnRate).normalized();
        // Turning half round in one go leaves nothing to ease through: take the new heading.
        heading_ = withinAngle(eased == Vector3::zero() ? f : eased, f, maxLagAngle);
    }
    Vector3 at = Vector3::Lerp(transform()->position(), spotBehind(*t, heading_), dt * followRate);
    // The easing trails too: keep the camera's bearing on the vehicle within the same angle.
    const Vector3 off = at - t->position();
    Vector3 flat{off.x, 0, off.z};
    const Vector3 f = flatForward(*t);
    if (const float reach = flat.magnitude(); reach > 0.1f && f != Vector3::zero()) {
        flat = -withinAngle(-flat / reach, f, maxLagAngle) * reach;
        at = t->position() + flat + Vector3::up() * off.y;
    }
    lookFrom(at, *t);
}

Transform* BikeCamera::followed() const { return bike ? bike->transform() : nullptr; }

REGISTER(ChaseCamera)
    .base<CameraBehaviour>()
    .FIELD(distance)
    .FIELD(height)
    .FIELD(lookHeight)
    .FIELD(followRate)
    .FIELD(turnRate)
    .FIELD(maxLagAngle);

REGISTER(BikeCamera).base<ChaseCamera>().FIELD(bike);

}  // namespace gearloft
