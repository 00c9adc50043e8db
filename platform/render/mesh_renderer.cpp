#include "platform/render/mesh_renderer.h"

#include "platform/core/reflection.h"

namespace eng {

REGISTER(MeshRenderer)
    .base<Renderer>()
    .field("sharedMesh", &MeshRenderer::sharedMesh)
    .field("castShadows", &MeshRenderer::castShadows)
    .field("receiveShadows", &MeshRenderer::receiveShadows);

}  // namespace eng
