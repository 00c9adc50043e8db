#pragma once
// Triangle meshes by name: the built-in primitives ("box", "cylinder", "sphere", "plane",
// "ramp"), meshes made by code, and mesh files (meshes/<name>.mesh under the content folder).
// Colliders build their shapes from them; the renderer will draw them.
//
// A mesh file is text, one record a line, '#' starts a comment:
//   v X Y Z U V [NX NY NZ]   a vertex: position, texture coordinate, optional normal
//   f A B C                  a triangle of 0-based vertex indices, counter-clockwise seen
//                            from the front
// Normals are given for every vertex or for none; missing ones are made from the faces.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/triangle_mesh.h"

namespace eng {

// Name, vertices, texture coordinates and triangles are the collider's part, plus normals.
struct Mesh : TriangleMesh {
    std::vector<Vector3> normals;  // one per vertex
    // Parts drawn each with its own material slot: ranges of `triangles` (a start and a count
    // of indices, multiples of 3). Empty: the whole mesh is one part.
    struct SubMesh {
        int firstIndex = 0;
        int indexCount = 0;
    };
    std::vector<SubMesh> submeshes;
    int submeshCount() const { return submeshes.empty() ? 1 : int(submeshes.size()); }
    // Texture-coordinate set 3 (the fourth, counting from 0), one per vertex or empty: the
    // outline's smoothed normals. Two-dimensional data leaves z at 0.
    std::vector<Vector3> uv3;

    // Whoever changes a mesh after it may have been drawn calls changed(), so its GPU copy is
    // made again before the next draw.
    unsigned revision() const { return revision_; }
    void changed() { ++revision_; }

    // Axis-aligned bounds of the vertices in the mesh's own space; zero for an empty mesh.
    Vector3 boundsMin() const;
    Vector3 boundsMax() const;

    // A mesh made by code or a primitive, else <root>/meshes/<name>.mesh; nullptr and one
    // warning when there is no such file or it is malformed.
    static std::shared_ptr<Mesh> Load(const std::string& name);
    // Registers (or replaces) a mesh under the name. Empty normals are made from the faces;
    // empty texture coordinates are zero. Throws std::invalid_argument for an empty name,
    // attribute counts that differ from the vertex count, a triangle list whose length is not
    // a multiple of 3, an index outside the vertices, or a coordinate that is not finite.
    static std::shared_ptr<Mesh> Create(const std::string& name, std::vector<Vector3> vertices,
                                        std::vector<int> triangles, std::vector<Vector2> uv = {},
                                        std::vector<Vector3> normals = {});
    // Reads the text format above; throws std::invalid_argument naming the line.
    static Mesh Parse(const std::string& text);

private:
    unsigned revision_ = 0;
};

}  // namespace eng
