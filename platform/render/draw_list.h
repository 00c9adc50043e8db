#pragma once
// What a frame draws: one item per mesh renderer's material slot (slot i over submesh i; slots
// past the last submesh draw over it again, as an outline's extra materials do) and per pass
// its shader draws in; then, per camera, the items it sees on the layers it draws, in pass
// order: batched by program, mesh, material and winding where the pass allows, one by one back
// to front where it blends. The order depends on nothing but the scene: a renderer's slots draw
// in slot order, and batches are told apart by numbers handed out in creation order, never by
// addresses.
#include <epoxy/gl.h>

#include <array>
#include <cstddef>
#include <vector>

#include "platform/render/gpu.h"
#include "platform/render/render_math.h"
#include "platform/render/render_pass.h"

namespace eng {

class Camera;
class Material;
class MeshRenderer;
struct SurfaceShader;

struct DrawItem {
    const MeshRenderer* renderer = nullptr;
    gpu::MeshBuffers* buffers = nullptr;
    gpu::MeshBuffers::Part part;
    Material* material = nullptr;
    const SurfaceShader* shader = nullptr;
    RenderPass pass = RenderPass::Opaque;
    Matrix4x4 model;
    Vector3 center;  // of the bounding sphere, world space
    float radius = 0;
    bool mirrored = false;
    GLuint mainTexture = 0;  // drawn in place of the material's, such as a plate with its text
    int layer = 0;
    int slot = 0;  // the renderer's material slot
};

// A run of items drawn by one instanced call; they share all but the model matrix.
struct DrawBatch {
    const DrawItem* item = nullptr;  // the first; the others differ only in their matrix
    size_t firstInstance = 0;
    size_t count = 0;
};

struct ViewDraws {
    std::array<std::vector<DrawBatch>, kPassOrder.size()> passes;
    std::vector<float> instances;  // model matrices, 16 floats each, in batch order
    int drawn = 0, culled = 0;
    const std::vector<DrawBatch>& pass(RenderPass p) const { return passes[size_t(p)]; }
};

class DrawList {
public:
    void clear() { items_.clear(); }
    void add(const DrawItem& item) { items_.push_back(item); }
    const std::vector<DrawItem>& items() const { return items_; }

    // What the camera sees of the list from eye through planes.
    void prepare(const Camera& cam, const render_math::Frustum& planes, Vector3 eye,
                 ViewDraws& out) const;
    // What casts a shadow into the light's view: opaque items of renderers that cast, one
    // batch per mesh part.
    void prepareShadows(const render_math::Frustum& planes, ViewDraws& out) const;

private:
    std::vector<DrawItem> items_;
    mutable std::vector<const DrawItem*> scratch_;
    // A view's items by pass; kept, so a frame does not allocate them again.
    mutable std::array<std::vector<const DrawItem*>, kPassOrder.size()> byPass_;
};

}  // namespace eng
