/*
 * Keeps enabled projectors in the shared render list and gives each its own material on request.
 */
#include "platform/render/projector.h"

#include "platform/core/reflection.h"
#include "platform/render/render_lists.h"

namespace eng {

// The weak pointer remembers the last copy made: while material is still that copy it is returned
// as it is, but after another material is assigned the next call copies that one. Null without a
// material.
std::shared_ptr<Material> Projector::ownMaterial() {
    if (!material) return nullptr;
    if (owned_.lock() != material) {
        material = Material::Instantiate(*material);
        owned_ = material;
    }
    return material;
}

void Projector::OnEnable() { render_lists::projectors().add(this); }
void Projector::OnDisable() { render_lists::projectors().remove(this); }

REGISTER(Projector)
    .FIELD(material)
    .FIELD(orthographicSize)
    .FIELD(aspectRatio)
    .FIELD(farClipPlane);

}  // namespace eng
