#include "platform/core/triangle_mesh.h"

#include <fmt/format.h>

#include "platform/core/log.h"

namespace eng {
namespace {
// Constant-initialised, so a lookup set during static start-up is never overwritten.
TriangleMesh::Lookup gLookup = nullptr;
}  // namespace

std::shared_ptr<TriangleMesh> TriangleMesh::Load(const std::string& name) {
    if (gLookup) return gLookup(name);
    Debug::LogWarning(fmt::format("mesh \"{}\": no meshes are read in this program", name));
    return nullptr;
}

void TriangleMesh::setLookup(Lookup lookup) { gLookup = lookup; }

}  // namespace eng
