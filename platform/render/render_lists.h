#pragma once
// What the renderer draws, kept as it is enabled and dropped as it is disabled, hidden or
// destroyed (OnEnable/OnDisable), so a frame reads these lists instead of walking the scene.
// Each list is in enable order; a scene loads its objects in hierarchy order.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/core/object.h"

namespace eng {

class Camera;
class Light;
class ParticleSystem;
class Projector;
class Renderer;

template <class T>
class EnabledList {
public:
    // Constant time, amortised: a scene load enables thousands, a teardown disables them all.
    void add(T* item) {
        if (auto it = index_.find(item); it != index_.end()) {
            if (items_[it->second].get() == item) return;
            --live_;  // a slot left by an object that died without leaving
        }
        index_[item] = items_.size();
        items_.push_back(Ref<T>(item));
        ++live_;
    }
    void remove(const T* item) {
        auto it = index_.find(item);
        if (it == index_.end()) return;
        items_[it->second].reset();
        index_.erase(it);
        --live_;
        if (items_.size() > 16 && live_ * 2 < items_.size()) compact();
    }
    // Live entries on active objects, in enable order.
    template <class F>
    void forEach(F&& f) const {
        for (const Ref<T>& r : items_)
            if (T* t = r.get(); t && t->isActiveAndEnabled()) f(t);
    }
    size_t size() const { return live_; }

private:
    void compact() {
        std::erase_if(items_, [](const Ref<T>& r) { return !r; });
        index_.clear();
        for (size_t i = 0; i < items_.size(); ++i) index_[items_[i].get()] = i;
        live_ = items_.size();
    }
    std::vector<Ref<T>> items_;  // emptied slots stay until compact(), so order holds
    std::unordered_map<const T*, size_t> index_;
    size_t live_ = 0;
};

namespace render_lists {
EnabledList<Camera>& cameras();
EnabledList<Renderer>& renderers();
EnabledList<Light>& lights();
EnabledList<Projector>& projectors();
EnabledList<ParticleSystem>& particleSystems();
}  // namespace render_lists

}  // namespace eng
