#pragma once
// A flat picture in the scene: a texture on a quad in the object's x-y plane, facing the
// object's -z (an orthographic camera looking down +z sees it the right way round). Drawn by
// every camera that sees its layer, in the transparent pass after the surfaces, blended by
// its alpha: lower sortingOrder first, then farther first. A negative scale (or flipX, flipY)
// mirrors it. The quad's size is the texture's in pixels over pixelsPerUnit.
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"

namespace eng {

class Camera;

class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Texture> sprite;  // null: a white square of one unit
    Color color = Color::white();     // tint, alpha included
    int sortingOrder = 0;
    bool flipX = false, flipY = false;
    float pixelsPerUnit = 100;
    Vector2 pivot{0.5f, 0.5f};  // the object's origin on the picture, 0..1 from bottom left

    // Local size of the quad, in units.
    Vector2 size() const;
    // The four corners in world space (bottom left, bottom right, top right, top left of the
    // picture) with their texture coordinates in the same order.
    void corners(Vector3 (&world)[4], Vector2 (&uv)[4]) const;
};

// The enabled sprites the camera draws, in drawing order (sorting order, then far to near
// along the camera's view, then the order they were enabled).
std::vector<const SpriteRenderer*> spritesInDrawOrder(const Camera& cam);

}  // namespace eng
