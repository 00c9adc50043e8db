#include "platform/render/draw_list.h"

#include <algorithm>
#include <tuple>

#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/surface_shaders.h"

namespace eng {
namespace {

using render_math::visible;

auto batchKey(const DrawItem* it) {
    return std::make_tuple(it->shader->program, it->buffers, it->material, it->mirrored,
                           it->mainTexture, it->part.first, it->part.count);
}

bool sameBatch(const DrawItem* a, const DrawItem* b) { return batchKey(a) == batchKey(b); }

void appendMatrix(std::vector<float>& out, const Matrix4x4& m) {
    out.insert(out.end(), &m.m[0][0], &m.m[0][0] + 16);
}

// Runs of equal keys, each one batch; the items keep their order within a run.
void batchRuns(std::vector<const DrawItem*>& list, ViewDraws& out, std::vector<DrawBatch>& into,
               bool sortByKey) {
    if (sortByKey)
        std::stable_sort(list.begin(), list.end(), [](const DrawItem* a, const DrawItem* b) {
            return batchKey(a) < batchKey(b);
        });
    for (size_t i = 0; i < list.size();) {
        size_t j = i + 1;
        if (sortByKey)
            while (j < list.size() && sameBatch(list[i], list[j])) ++j;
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
    std::array<std::vector<const DrawItem*>, kPassOrder.size()> byPass;
    for (const DrawItem& it : items_) {
        if (!cam.drawsLayer(it.layer) || it.pass == RenderPass::PostEffects) continue;
        if (!visible(planes, it.center, it.radius)) {
            ++out.culled;
            continue;
        }
        ++out.drawn;
        byPass[size_t(it.pass)].push_back(&it);
    }
    for (RenderPass p : kPassOrder) {
        auto& list = byPass[size_t(p)];
        if (blendsBackToFront(p))
            std::stable_sort(list.begin(), list.end(), [&](const DrawItem* a, const DrawItem* b) {
                return (a->center - eye).sqrMagnitude() > (b->center - eye).sqrMagnitude();
            });
        batchRuns(list, out, out.passes[size_t(p)], !blendsBackToFront(p));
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
    std::stable_sort(scratch_.begin(), scratch_.end(), [](const DrawItem* a, const DrawItem* b) {
        return std::tie(a->buffers, a->part.first, a->part.count) <
               std::tie(b->buffers, b->part.first, b->part.count);
    });
    auto& into = out.passes[size_t(RenderPass::Opaque)];
    for (size_t i = 0; i < scratch_.size();) {
        size_t j = i + 1;
        while (j < scratch_.size() && scratch_[j]->buffers == scratch_[i]->buffers &&
               scratch_[j]->part.first == scratch_[i]->part.first &&
               scratch_[j]->part.count == scratch_[i]->part.count)
            ++j;
        into.push_back({scratch_[i], out.instances.size() / 16, j - i});
        for (size_t k = i; k < j; ++k) appendMatrix(out.instances, scratch_[k]->model);
        i = j;
    }
}

}  // namespace eng
