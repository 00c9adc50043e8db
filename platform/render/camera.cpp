/*
 * Converts points between world, viewport and screen space and finds cameras in the list that
 * enabling and disabling maintain. Viewport space is the middle step: screen points are divided by
 * the pixel size on the way in and multiplied by it on the way out, and rays start from a viewport
 * point on the near plane.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/reflection.h"
#include "platform/render/render_lists.h"
#include "platform/services/display.h"

namespace eng {
void Camera::OnEnable() { render_lists::cameras().add(this); }

void Camera::OnDisable() { render_lists::cameras().remove(this); }

Camera* Camera::main() {
    Camera* found = nullptr;
    // The walk does not stop at a match, so the test on found is what keeps the first one.
    render_lists::cameras().forEach([&](Camera* c) {
        if (!found && c->gameObject()->CompareTag(kMainCameraTag)) found = c;
    });
    return found;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    render_lists::cameras().forEach([&](Camera* c) { out.push_back(c); });
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width : Screen::width(); }
int Camera::pixelHeight() const { return targetTexture ? targetTexture->height : Screen::height(); }

// At 60 degrees the half height is tan(30) = 0.577, and at aspect 2 the half width is 1.155.
Vector2 Camera::halfExtent() const {
    float h = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    return {h * aspect(), h};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Transform* t = transform();
    Vector3 local = Quaternion::Inverse(t->rotation()) * (world - t->position());
    Vector2 half = halfExtent();
    float scale = 1;
    if (!orthographic) {
        // A point in the camera's own plane has no projection; keep it finite and far out.
        float z = std::fabs(local.z) < 1e-6f ? std::copysign(1e-6f, local.z) : local.z;
        scale = 1 / z;
    }
    return {0.5f + 0.5f * local.x * scale / half.x, 0.5f + 0.5f * local.y * scale / half.y,
            local.z};
}

// In perspective the offsets grow with v.z, so at z = 0 every x and y gives the camera's own
// position.
Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    Vector2 half = halfExtent();
    float sx = (v.x * 2 - 1) * half.x, sy = (v.y * 2 - 1) * half.y;
    Vector3 local = orthographic ? Vector3{sx, sy, v.z} : Vector3{sx * v.z, sy * v.z, v.z};
    const Transform* t = transform();
    return t->position() + t->rotation() * local;
}

Vector3 Camera::screenToViewport(Vector3 s) const {
    return {s.x / float(pixelWidth()), s.y / float(pixelHeight()), s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * float(pixelWidth()), v.y * float(pixelHeight()), v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(screenToViewport(screen));
}

// Perspective rays fan out from the camera and need a nearClipPlane other than 0 to have a
// direction; orthographic rays all run parallel to forward.
Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    Vector3 dir =
        orthographic ? transform()->forward() : (nearPoint - transform()->position()).normalized();
    return {nearPoint, dir};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(screenToViewport(screen));
}

// The names stand in the order of the enum's values, 0 to 3.
REGISTER_ENUM(CameraClearFlags, "Skybox", "SolidColor", "Depth", "Nothing");

REGISTER(Camera)
    .FIELD(fieldOfView)
    .FIELD(nearClipPlane)
    .FIELD(farClipPlane)
    .FIELD(depth)
    .FIELD(orthographic)
    .FIELD(orthographicSize)
    .FIELD(clearFlags)
    .FIELD(backgroundColor)
    .FIELD(targetTexture)
    .FIELD(cullingMask)
    .FIELD(postEffects);

}  // namespace eng
