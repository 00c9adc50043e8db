/*
 * Works out where a camera behind a vehicle stands and which way it looks. Snap and LateUpdate
 * both put the vehicle's ground heading into heading_, turn it into a spot with spotBehind and
 * pass that to lookFrom; Snap jumps there, while LateUpdate eases the heading and the position
 * separately. Subclasses supply the transform to follow, and a null one leaves the camera where it
 * is.
 */
#include "platform/vehicles/chase_camera.h"

#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/vehicles/bike_controller.h"
#include "platform/vehicles/vehicle_controller.h"

namespace eng {
namespace {

// The vehicle's heading on the ground; none when it points straight up or down.
Vector3 flatForward(const Transform& t) {
    Vector3 f = t.forward();
    f.y = 0;
    return f.normalized();
}

}  // namespace

Vector3 ChaseCamera::spotBehind(const Transform& t, Vector3 heading) const {
    return t.position() - heading * distance + Vector3::up() * height;
}

void ChaseCamera::lookFrom(Vector3 at, const Transform& t) {
    transform()->setPosition(at);
    Vector3 look = t.position() + Vector3::up() * lookHeight - at;
    // With the camera on the look point there is no direction to face, so the old rotation stays.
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
        // At turnRate 4 and a 0.02 s frame, t is 0.08. A straight-line blend of two unit vectors
        // comes out shorter than one, and spotBehind needs unit length to keep the distance, hence
        // the normalizing.
        Vector3 eased = Vector3::Lerp(heading_, f, dt * turnRate).normalized();
        // Turning half round in one go leaves nothing to ease through: take the new heading.
        heading_ = eased == Vector3::zero() ? f : eased;
    }
    lookFrom(Vector3::Lerp(transform()->position(), spotBehind(*t, heading_), dt * followRate), *t);
}

void VehicleCamera::SetTarget(VehicleController* car) {
    target = car;
    Snap();
}

Transform* VehicleCamera::followed() const { return target ? target->transform() : nullptr; }
Transform* BikeCamera::followed() const { return bike ? bike->transform() : nullptr; }

REGISTER(ChaseCamera)
    .FIELD(distance)
    .FIELD(height)
    .FIELD(lookHeight)
    .FIELD(followRate)
    .FIELD(turnRate)
    .method("Snap", &ChaseCamera::Snap);

REGISTER(VehicleCamera)
    .base<ChaseCamera>()
    .FIELD(target)
    .method("SetTarget", &VehicleCamera::SetTarget);

REGISTER(BikeCamera).base<ChaseCamera>().FIELD(bike);

}  // namespace eng
