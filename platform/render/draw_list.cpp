#include "platform/render/draw_list.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/surface_shaders.h"

namespace eng {
namespace {

using render_math::visible;

// Within a pass, shaders that mark the stencil draw first and those that test it last, so
// every outlined object is marked before any outline is drawn: the outline of one renderer
// never covers another outlined one, nor the wheels of its own car.
int stencilRank(const DrawItem* it) {
    switch (it->shader->declared->stencil) {
        case StencilUse::Mark:
            return 0;
        case StencilUse::None:
            return 1;
        case StencilUse::Unmarked:
            return 2;
    }
    return 1;
}

std::uint64_t materialId(const DrawItem* it) { return it->material ? it->material->id() : 0; }

// The slot comes before the rest, so the slots of one renderer draw in their order (an extra
// slot over the last part draws over it); items that batch share their slot anyway. The mesh
// goes by its vertex array's name and the material by its number: both stable for the run.
auto batchKey(const DrawItem* it) {
    return std::make_tuple(stencilRank(it), it->slot, it->shader->program, it->buffers->vao,
                           it->part.first, it->part.count, materialId(it), it->mirrored,
                           it->mainTexture);
}

void appendMatrix(std::vector<float>& out, const Matrix4x4& m) {
    out.insert(out.end(), &m.m[0][0], &m.m[0][0] + 16);
}

// The shadow map draws depth only: what tells its batches apart is the mesh part.
auto shadowKey(const DrawItem* it) {
    return std::make_tuple(it->buffers->vao, it->part.first, it->part.count);
}

// Runs of equal keys, each one batch; the items keep their order within a run. Unsorted, each
// item is a batch of its own.
template <class Key>
void batchRuns(std::vector<const DrawItem*>& list, ViewDraws& out, std::vector<DrawBatch>& into,
               bool sortByKey, Key key) {
    if (sortByKey)
        std::stable_sort(list.begin(), list.end(),
                         [&](const DrawItem* a, const DrawItem* b) { return key(a) < key(b); });
    for (size_t i = 0; i < list.size();) {
        size_t j = i + 1;
        if (sortByKey)
            while (j < list.size() && key(list[i]) == key(list[j])) ++j;
        into.push_back({list[i], out.instances.size() / 16, j - i});
        for (size_t k = i; k < j; ++k) appendMatrix(out.instances, list[k]->model);
        i = j;
    }
}

bool blendsBackToFront(RenderPass p) {
    return p == RenderPass::Transparent || p == RenderPass::Overlay;
}

}  // namespace

void DrawList::prepare(const Camera& cam, const render_math::Frustum& planes, Vector3 eye,
                       ViewDraws& out) const {
    for (auto& p : out.passes) p.clear();
    out.instances.clear();
    out.drawn = out.culled = 0;
    for (auto& l : byPass_) l.clear();
    for (const DrawItem& it : items_) {
        if (!cam.drawsLayer(it.layer) || it.pass == RenderPass::PostEffects) continue;
        if (!visible(planes, it.center, it.radius)) {
            ++out.culled;
            continue;
        }
        ++out.drawn;
        byPass_[size_t(it.pass)].push_back(&it);
    }
    for (RenderPass p : kPassOrder) {
        auto& list = byPass_[size_t(p)];
        if (blendsBackToFront(p))
            std::stable_sort(list.begin(), list.end(), [&](const DrawItem* a, const DrawItem* b) {
                if (stencilRank(a) != stencilRank(b)) return stencilRank(a) < stencilRank(b);
                return (a->center - eye).sqrMagnitude() > (b->center - eye).sqrMagnitude();
            });
        batchRuns(list, out, out.passes[size_t(p)], !blendsBackToFront(p), batchKey);
    }
}

void DrawList::prepareShadows(const render_math::Frustum& planes, ViewDraws& out) const {
    for (auto& p : out.passes) p.clear();
    out.instances.clear();
    scratch_.clear();
    for (const DrawItem& it : items_)
        if (it.pass == RenderPass::Opaque && it.renderer->castShadows &&
            visible(planes, it.center, it.radius))
            scratch_.push_back(&it);
    batchRuns(scratch_, out, out.passes[size_t(RenderPass::Opaque)], true, shadowKey);
}

}  // namespace eng
