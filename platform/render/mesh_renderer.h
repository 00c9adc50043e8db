#pragma once
// A renderer that draws one mesh with its material slots: slot i colours the mesh's i-th part.
// Our meshes have one part, so only slot 0 shows; later slots wait for meshes with parts.
#include <memory>

#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace eng {

class MeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> sharedMesh;
    bool castShadows = true;
    bool receiveShadows = true;
};

}  // namespace eng
