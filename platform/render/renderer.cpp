/*
 * Keeps a renderer in the draw list while it is enabled, and swaps a shared material for a private
 * copy when a caller asks for one.
 */
#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/core/reflection.h"
#include "platform/render/render_lists.h"

namespace eng {

Renderer::~Renderer() = default;

void Renderer::OnEnable() { render_lists::renderers().add(this); }
void Renderer::OnDisable() { render_lists::renderers().remove(this); }

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty())
        sharedMaterials.push_back(std::move(m));
    else
        sharedMaterials.front() = std::move(m);
}

// An expired entry locks to null and cannot match, because m is known not to be null here.
bool Renderer::ownsMaterial(size_t slot) const {
    if (slot >= sharedMaterials.size() || !sharedMaterials[slot]) return false;
    const Material* m = sharedMaterials[slot].get();
    return std::any_of(owned_.begin(), owned_.end(),
                       [m](const std::weak_ptr<Material>& w) { return w.lock().get() == m; });
}

std::shared_ptr<Material> Renderer::material(size_t slot) {
    if (slot >= sharedMaterials.size() || !sharedMaterials[slot]) return nullptr;
    if (!ownsMaterial(slot)) {
        // Copies are held weakly, so one whose slot was given another material can die; its dead
        // entry is cleared before a new one is added.
        std::erase_if(owned_, [](const std::weak_ptr<Material>& w) { return w.expired(); });
        auto copy = Material::Instantiate(*sharedMaterials[slot]);
        owned_.push_back(copy);
        sharedMaterials[slot] = std::move(copy);
    }
    return sharedMaterials[slot];
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
    std::vector<std::shared_ptr<Material>> out;
    // Empty slots come back as null, which keeps the result's indices equal to the slot numbers.
    for (size_t i = 0; i < sharedMaterials.size(); ++i) out.push_back(material(i));
    return out;
}

REGISTER(Renderer).FIELD(sharedMaterials);

}  // namespace eng
