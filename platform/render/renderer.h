#pragma once
// What every renderer has: material slots, shared or owned.
//
// sharedMaterials are the assets as the scene names them; a change to one shows on every
// renderer that shares it. material() (and material(slot)) gives this renderer its own copy
// of a slot the first time it is asked, puts the copy in the slot and hands back the same
// copy from then on, so that changing one car's paint leaves every other car alone. Putting
// another material in a slot drops the copy; asking again copies the new one.
#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/material.h"

namespace eng {

class Renderer : public Behaviour {
public:
    ~Renderer() override = 0;

    std::vector<std::shared_ptr<Material>> sharedMaterials;

    // Slot 0; null when the renderer has no slots.
    std::shared_ptr<Material> sharedMaterial() const;
    void setSharedMaterial(std::shared_ptr<Material> m);

    // This renderer's own copy of the slot's material; null for an empty or missing slot.
    std::shared_ptr<Material> material(size_t slot = 0);
    // Own copies of every slot.
    std::vector<std::shared_ptr<Material>> materials();
    // Whether the slot holds a copy this renderer made.
    bool ownsMaterial(size_t slot) const;

    // They keep the list the renderer draws from: a renderer type that overrides them calls
    // these too.
    void OnEnable() override;
    void OnDisable() override;

private:
    // The copies this renderer made, so a slot still holding one is not copied again.
    std::vector<std::weak_ptr<Material>> owned_;
};

}  // namespace eng
