#pragma once
// What the renderer draws, kept as it is enabled and dropped as it is disabled, hidden or
// destroyed (OnEnable/OnDisable), so a frame reads these lists instead of walking the scene.
// Each list is in enable order; a scene loads its objects in hierarchy order.
#include <algorithm>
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
    void add(T* item) {
        std::erase_if(items_, [](const Ref<T>& r) { return !r; });
        items_.push_back(Ref<T>(item));
    }
    void remove(const T* item) {
        std::erase_if(items_, [item](const Ref<T>& r) { return !r || r.get() == item; });
    }
    // Live entries on active objects, in enable order.
    template <class F>
    void forEach(F&& f) const {
        for (const Ref<T>& r : items_)
            if (T* t = r.get(); t && t->isActiveAndEnabled()) f(t);
    }
    size_t size() const { return items_.size(); }

private:
    std::vector<Ref<T>> items_;
};

namespace render_lists {
EnabledList<Camera>& cameras();
EnabledList<Renderer>& renderers();
EnabledList<Light>& lights();
EnabledList<Projector>& projectors();
EnabledList<ParticleSystem>& particleSystems();
}  // namespace render_lists

}  // namespace eng
