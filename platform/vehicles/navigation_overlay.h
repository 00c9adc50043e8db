#pragma once
// The HUD's navigation marker: it follows one object (the player's car, bike or character)
// through one camera, and after every update works out where on the screen the object's
// marker goes, so the window can draw it there. An object behind the camera or off the screen
// gets its marker pinned to the nearest screen edge, pointing the way.
//
// Follow(object, camera) is what the game's HUD navigation call does; Show()/Hide() show or
// hide the marker; the canvas flag (the drag race and the garage switch it) enables the
// overlay's canvas, when it has one, as well. The marker is drawn only while markerVisible().
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace eng {

class Camera;
class Canvas;

class NavigationOverlay : public Behaviour {
public:
    Ref<GameObject> target;
    Ref<Camera> camera;
    Ref<Canvas> canvas;      // may be empty
    float markerHeight = 2;  // metres above the object's origin
    float edgeMargin = 32;   // pixels kept clear at a screen edge

    void Follow(GameObject* object, Camera* cam);
    void Show() { shown_ = true; }
    void Hide() { shown_ = false; }
    bool shown() const { return shown_; }
    void setCanvasEnabled(bool on);
    bool canvasEnabled() const { return canvasEnabled_; }
    void EnableCanvas() { setCanvasEnabled(true); }
    void DisableCanvas() { setCanvasEnabled(false); }

    // From the last LateUpdate: the marker's pixel position (origin bottom left), whether the
    // object itself is on the screen (else the marker sits at the edge), and its distance
    // from the camera in metres.
    Vector2 markerScreenPoint() const { return point_; }
    bool markerOnScreen() const { return onScreen_; }
    float markerDistance() const { return distance_; }
    bool markerVisible() const;
    // Enabled overlays whose marker shows, in the order they were enabled, for the window.
    static std::vector<const NavigationOverlay*> visibleMarkers();

    void LateUpdate() override;
    // They keep the list visibleMarkers() reads: a type that overrides them calls these too.
    void OnEnable() override;
    void OnDisable() override;

private:
    bool shown_ = true;
    bool canvasEnabled_ = true;
    bool tracking_ = false;  // a target and a camera at the last update
    Vector2 point_;
    bool onScreen_ = false;
    float distance_ = 0;
};

}  // namespace eng
