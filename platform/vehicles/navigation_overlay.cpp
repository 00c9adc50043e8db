/*
 * Projects a point above the followed object through the camera and keeps the result: a pixel
 * position, an on-screen flag and a distance. LateUpdate does the work and the getters hand out
 * what it last stored, so a reader sees values as old as the last update. Enabled overlays sit in
 * one shared list, which visibleMarkers filters for whoever draws them.
 */
#include "platform/vehicles/navigation_overlay.h"

#include <algorithm>
#include <cmath>

#include "platform/core/read_only_field.h"
#include "platform/render/camera.h"
#include "platform/render/render_lists.h"
#include "platform/ui/widgets.h"

namespace eng {
namespace {

EnabledList<NavigationOverlay>& overlays() {
    static EnabledList<NavigationOverlay> list;
    return list;
}

}  // namespace

void NavigationOverlay::OnEnable() { overlays().add(this); }
void NavigationOverlay::OnDisable() { overlays().remove(this); }

// The pointers are borrowed, so use them at once: an overlay disabled later stays in a vector
// already returned.
std::vector<const NavigationOverlay*> NavigationOverlay::visibleMarkers() {
    std::vector<const NavigationOverlay*> out;
    overlays().forEach([&](const NavigationOverlay* o) {
        if (o->markerVisible()) out.push_back(o);
    });
    return out;
}

void NavigationOverlay::Follow(GameObject* object, Camera* cam) {
    target = object;
    camera = cam;
    LateUpdate();  // the marker is right in this frame already
}

// The flag is kept even without a canvas, because markerVisible reads it either way.
void NavigationOverlay::setCanvasEnabled(bool on) {
    canvasEnabled_ = on;
    if (canvas) canvas->setEnabled(on);
}

bool NavigationOverlay::markerVisible() const {
    return tracking_ && shown_ && canvasEnabled_ && isActiveAndEnabled() &&
           target->activeInHierarchy();
}

void NavigationOverlay::LateUpdate() {
    // Losing either one leaves the last point, flag and distance standing; markerVisible turns
    // false instead, stopping at tracking_ before it dereferences target.
    tracking_ = target && camera;
    if (!tracking_) return;
    const Vector3 at = target->transform()->position() + Vector3::up() * markerHeight;
    const Vector3 s = camera->WorldToScreenPoint(at);
    const float w = float(camera->pixelWidth()), h = float(camera->pixelHeight());
    distance_ = Vector3::Distance(camera->transform()->position(), at);
    onScreen_ = s.z > 0 && s.x >= 0 && s.x <= w && s.y >= 0 && s.y <= h;
    if (onScreen_) {
        point_ = {s.x, s.y};
        return;
    }
    // Off the screen: from the centre towards the object (mirrored when it is behind), out to
    // the edge.
    const Vector2 centre{w / 2, h / 2};
    Vector2 d{s.x - centre.x, s.y - centre.y};
    if (s.z <= 0) d = -d;
    // An object straight behind the camera gives no direction, so its marker goes to the bottom
    // edge.
    if (d.magnitude() < 1e-3f) d = {0, -1};
    // The floor of 1 keeps a margin wider than half the screen from making the half-extent
    // negative and throwing the marker to the opposite side.
    const float hx = std::max(1.0f, centre.x - edgeMargin),
                hy = std::max(1.0f, centre.y - edgeMargin);
    // The smaller ratio is the edge met first. On 1920 x 1080 with margin 32, hx is 928 and hy
    // 508; d = (1856, 508) gives min(0.5, 1), so the marker lands at (1888, 794).
    const float scale =
        std::min(hx / std::max(std::fabs(d.x), 1e-6f), hy / std::max(std::fabs(d.y), 1e-6f));
    point_ = centre + d * scale;
}

REGISTER(NavigationOverlay)
    .FIELD(target)
    .FIELD(camera)
    .FIELD(canvas)
    .FIELD(markerHeight)
    .FIELD(edgeMargin)
    .field(propertyField<NavigationOverlay, bool>("shown", &NavigationOverlay::shown,
                                                  [](NavigationOverlay& o, bool on) {
                                                      on ? o.Show() : o.Hide();
                                                  }))
    .field(propertyField<NavigationOverlay, bool>("canvasEnabled",
                                                  &NavigationOverlay::canvasEnabled,
                                                  &NavigationOverlay::setCanvasEnabled))
    .field(readOnlyField("markerOnScreen", &NavigationOverlay::markerOnScreen,
                         "follows from the camera"))
    .field(readOnlyField("markerVisible", &NavigationOverlay::markerVisible,
                         "follows from the flags and the target"))
    .field(readOnlyField("markerDistance", &NavigationOverlay::markerDistance,
                         "follows from the camera"))
    .method("Show", &NavigationOverlay::Show)
    .method("Hide", &NavigationOverlay::Hide)
    .method("EnableCanvas", &NavigationOverlay::EnableCanvas)
    .method("DisableCanvas", &NavigationOverlay::DisableCanvas);

}  // namespace eng
