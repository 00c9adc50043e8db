#pragma once
// Cameras as scene data: how to project and what to clear, where to draw (the screen or a
// render texture) and which object layers to draw. The renderer draws every enabled camera by
// depth, lowest first, so a higher depth draws over a lower one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/texture.h"

namespace eng {

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags { Skybox = 0, SolidColor = 1, Depth = 2, Nothing = 3 };

class Camera : public Behaviour {
public:
    static constexpr const char* kMainCameraTag = "MainCamera";

    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height, in world units
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0};
    std::shared_ptr<RenderTexture> targetTexture;  // null: the screen
    // Bit n draws objects on layer n (GameObject::layer, 0..31); -1 draws every layer (and
    // objects on a layer outside 0..31, which no other mask draws).
    int cullingMask = -1;
    // Post effects by name, run in order over the finished picture (see render_view.h).
    std::vector<std::string> postEffects;

    bool drawsLayer(int layer) const {
        if (cullingMask == -1) return true;
        return layer >= 0 && layer < 32 && (std::uint32_t(cullingMask) >> layer & 1U) != 0;
    }

    // The first enabled camera, in the order they were enabled, on an active object tagged
    // "MainCamera"; null when there is none.
    static Camera* main();
    // Enabled cameras on active objects, by depth (ties in the order they were enabled).
    static std::vector<Camera*> allCameras();

    // The size of what it draws into: its target texture, else the screen.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const { return float(pixelWidth()) / float(pixelHeight()); }

    // Viewport: (0, 0) bottom left to (1, 1) top right; z is the distance in front of the
    // camera (negative behind it). Screen points are the same in pixels.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // From the near plane through the point, into the scene.
    Ray ViewportPointToRay(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;

    // They keep the list main() and allCameras() read: a camera type that overrides them
    // calls these too.
    void OnEnable() override;
    void OnDisable() override;

private:
    Vector3 screenToViewport(Vector3 s) const;
    // Half the view's width and height at distance 1 (perspective) or in world units.
    Vector2 halfExtent() const;
};

}  // namespace eng
