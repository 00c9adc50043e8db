#pragma once
// Triangles as a collider needs them: positions, three vertex indices a triangle, and a
// texture coordinate per vertex for the point a ray hits. A render mesh is one of these and
// more; named ones come from the layer that reads mesh files, which registers its lookup, so
// the physics layer never sees a render mesh.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace eng {

struct TriangleMesh {
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;     // one per vertex
    std::vector<int> triangles;  // three vertex indices per triangle

    int triangleCount() const { return int(triangles.size() / 3); }

    using Lookup = std::shared_ptr<TriangleMesh> (*)(const std::string& name);
    // The mesh of that name through the registered lookup; nullptr and one warning when there
    // is none, or no lookup in this program.
    static std::shared_ptr<TriangleMesh> Load(const std::string& name);
    static void setLookup(Lookup lookup);
};

}  // namespace eng
