#pragma once
// Normals averaged across hard edges, for outlines that must not split at a mesh's corners.
#include <vector>

#include "platform/core/math.h"

namespace gearloft {

// One normal per position: vertices that share a position exactly (all three coordinates, +0
// and -0 alike) get the normalised sum of their normals, or the zero vector where the normals
// cancel out; a vertex alone at its position keeps its own. A missing normal counts as zero.
// Linear in the vertex count: positions are grouped through a hash of their bit patterns.
std::vector<eng::Vector3> smoothNormals(const std::vector<eng::Vector3>& positions,
                                        const std::vector<eng::Vector3>& normals);

}  // namespace gearloft
