/*
 * Works out where a sprite's quad lies and the order in which a camera draws its sprites. size
 * turns pixels into units, and corners lays that rectangle round the pivot and takes it to world
 * space. spritesInDrawOrder filters the shared renderer list by type and layer, then sorts what is
 * left.
 */
#include "platform/render/sprite_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/reflection.h"
#include "platform/render/camera.h"
#include "platform/render/render_lists.h"

namespace eng {

Vector2 SpriteRenderer::size() const {
    // Zero or less would divide by zero or mirror the quad, so 100 is used: 256 pixels become 2.56
    // units.
    const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    if (!sprite || sprite->width < 1 || sprite->height < 1) return {1, 1};
    return {float(sprite->width) / ppu, float(sprite->height) / ppu};
}

void SpriteRenderer::corners(Vector3 (&world)[4], Vector2 (&uv)[4]) const {
    const Vector2 s = size();
    // A width of 2 with pivot 0.5 runs from -1 to 1; with pivot 0 it runs from 0 to 2.
    const float x0 = -pivot.x * s.x, x1 = (1 - pivot.x) * s.x;
    const float y0 = -pivot.y * s.y, y1 = (1 - pivot.y) * s.y;
    const Matrix4x4& m = transform()->localToWorldMatrix();
    const Vector3 local[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    // A flip swaps texture coordinates only, so the quad and its pivot stay where they are.
    const float u0 = flipX ? 1.0f : 0.0f, u1 = 1 - u0;
    const float v0 = flipY ? 1.0f : 0.0f, v1 = 1 - v0;
    const Vector2 tex[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int i = 0; i < 4; ++i) {
        world[i] = m.MultiplyPoint3x4(local[i]);
        uv[i] = tex[i];
    }
}

std::vector<const SpriteRenderer*> spritesInDrawOrder(const Camera& cam) {
    struct Entry {
        const SpriteRenderer* sprite;
        float distance;
        size_t seq;
    };
    std::vector<Entry> found;
    const Vector3 eye = cam.transform()->position();
    const Vector3 forward = cam.transform()->forward();
    render_lists::renderers().forEach([&](Renderer* r) {
        auto* s = dynamic_cast<SpriteRenderer*>(r);
        if (!s || !cam.drawsLayer(s->gameObject()->layer)) return;
        // Depth along the view direction, not straight-line distance, so sprites in a plane facing
        // the camera tie wherever they are on screen.
        const float d = Vector3::Dot(s->transform()->position() - eye, forward);
        found.push_back({s, d, found.size()});
    });
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        if (a.sprite->sortingOrder != b.sprite->sortingOrder)
            return a.sprite->sortingOrder < b.sprite->sortingOrder;
        if (a.distance != b.distance) return a.distance > b.distance;
        // std::sort may reorder equal entries; the sequence number settles ties the same way each
        // time.
        return a.seq < b.seq;
    });
    std::vector<const SpriteRenderer*> out;
    out.reserve(found.size());
    for (const Entry& e : found) out.push_back(e.sprite);
    return out;
}

REGISTER(SpriteRenderer)
    .base<Renderer>()
    .FIELD(sprite)
    .FIELD(color)
    .FIELD(sortingOrder)
    .FIELD(flipX)
    .FIELD(flipY)
    .FIELD(pixelsPerUnit)
    .FIELD(pivot);

}  // namespace eng
