/*
 * Keeps walls from coming between a camera and what it films: Snap() puts the camera back at its
 * rest place, then clearSpot() casts a ray towards it from above the followed object and shortens
 * the distance if something is hit.
 */
#include "view/cameras/camera_clearance.h"

#include "platform/core/reflection.h"
#include "platform/physics/physics.h"

namespace gearloft {
using namespace eng;

Vector3 clearSpot(Vector3 eye, Vector3 wanted, const Transform* followed, float margin) {
    const Vector3 line = wanted - eye;
    const float length = line.magnitude();
    if (length < 1e-4f) return wanted;
    const Vector3 dir = line / length;
    // The ray runs on by the margin: with length 4 and margin 0.3, a wall at 4.1 still pulls the
    // camera in to 3.8.
    for (const RaycastHit& h : Physics::RaycastAll(eye, dir, length + margin)) {
        if (!h.collider || (followed && h.collider->transform()->IsChildOf(followed))) continue;
        // Short of the wall, never behind the eye.
        const float keep = std::max(0.0f, std::min(length, h.distance - margin));
        return eye + dir * keep;
    }
    return wanted;
}

void CameraClearance::Awake() {
    restPosition_ = transform()->localPosition();
    rested_ = true;
}

void CameraClearance::Snap() {
    Transform* t = transform();
    Transform* parent = t->parent();
    const Transform* shown = target ? target.get() : parent;
    if (!shown) return;
    if (!rested_) Awake();
    // Starting from rest each time keeps earlier pull-ins from adding up.
    t->setLocalPosition(restPosition_);
    const Vector3 eye = shown->position() + Vector3::up() * lookHeight;
    t->setPosition(clearSpot(eye, t->position(), shown, margin));
}

REGISTER(CameraClearance).base<CameraBehaviour>().FIELD(target).FIELD(lookHeight).FIELD(margin);

}  // namespace gearloft
