/*
 * Registers MeshRenderer for reflection, with Renderer as its base and its three fields.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/reflection.h"

namespace eng {

REGISTER(MeshRenderer).base<Renderer>().FIELD(sharedMesh).FIELD(castShadows).FIELD(receiveShadows);

}  // namespace eng
