#pragma once
// Matrices and culling the renderer uses, kept apart so the tests can check a projection
// against a pixel.
#include <array>

#include "platform/core/math.h"

namespace eng {

class Camera;

namespace render_math {
// World to camera, with the camera's forward (+z) turned to OpenGL's -z.
Matrix4x4 viewMatrix(Vector3 position, Quaternion rotation);
Matrix4x4 perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
Matrix4x4 orthographic(float halfHeight, float aspect, float nearZ, float farZ);
Matrix4x4 projection(const Camera& cam, float aspect);
Matrix4x4 inverse(const Matrix4x4& m);

struct Plane {
    Vector3 n;
    float d;
};
using Frustum = std::array<Plane, 6>;
// The view's six planes, normals inward.
Frustum frustumPlanes(const Matrix4x4& viewProj);
// Whether a sphere reaches inside the planes.
bool visible(const Frustum& planes, Vector3 center, float radius);
// A negative determinant mirrors the faces' winding.
float determinant3(const Matrix4x4& m);
float maxScale(const Matrix4x4& m);
}  // namespace render_math

}  // namespace eng
