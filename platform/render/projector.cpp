/*
 * Gives a projector its own copy of its material on first request and returns that copy until a
 * different material is assigned.
 */
#include "platform/render/projector.h"

#include "platform/core/reflection.h"

namespace eng {

std::shared_ptr<Material> Projector::ownMaterial() {
    if (!material) return nullptr;
    if (owned_.lock() != material) {
        material = Material::Instantiate(*material);
        owned_ = material;
    }
    return material;
}

REGISTER(Projector)
    .FIELD(material)
    .FIELD(orthographicSize)
    .FIELD(aspectRatio)
    .FIELD(farClipPlane);

}  // namespace eng
