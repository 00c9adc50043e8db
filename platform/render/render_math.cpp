/*
 * Builds the camera matrices and answers the geometric questions that culling and drawing ask of
 * them. Matrices are indexed m[column][row], and view space looks down negative z with clip depth
 * from -w to w, as OpenGL expects. A projection times a view matrix gives frustumPlanes its input,
 * and visible then tests spheres against those planes in world space. Nothing here keeps state
 * between calls.
 */
#include "platform/render/render_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/camera.h"

namespace eng {

namespace render_math {

// Inverts the camera's pose without a general inverse: the rotation is transposed, and the
// translation is the position dotted with each camera axis, negated. Scale plays no part.
Matrix4x4 viewMatrix(Vector3 p, Quaternion q) {
    Matrix4x4 r = Matrix4x4::Rotate(q);
    Matrix4x4 v;
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) v.m[c][row] = r.m[row][c];
        v.m[3][row] = -(r.m[row][0] * p.x + r.m[row][1] * p.y + r.m[row][2] * p.z);
    }
    // Flips z, since the camera's forward is +z but view space looks down -z. With no rotation and
    // p = (0, 0, -10), the world origin lands at z = -10, ten units ahead.
    for (int c = 0; c < 4; ++c) v.m[c][2] = -v.m[c][2];
    return v;
}

// fovY is the full vertical angle in degrees; 90 gives t = 1. Depth runs from -1 at n to 1 at f:
// with n = 1 and f = 3 the z terms are -2 and -3, so z = -3 gives 3 over w = 3.
Matrix4x4 perspective(float fovY, float aspect, float n, float f) {
    Matrix4x4 m;
    const float t = 1.0f / std::tan(fovY * 0.5f * Mathf::Deg2Rad);
    m.m[0][0] = t / aspect;
    m.m[1][1] = t;
    m.m[2][2] = (f + n) / (n - f);
    m.m[2][3] = -1;
    m.m[3][2] = 2 * f * n / (n - f);
    // w must be -z alone, so the default value here is cleared.
    m.m[3][3] = 0;
    return m;
}

// w stays 1, so size does not change with distance. With n = 1 and f = 3 the z terms are -1 and
// -2, which take z = -1 to -1 and z = -3 to 1.
Matrix4x4 orthographic(float halfHeight, float aspect, float n, float f) {
    Matrix4x4 m;
    m.m[0][0] = 1.0f / (halfHeight * aspect);
    m.m[1][1] = 1.0f / halfHeight;
    m.m[2][2] = -2.0f / (f - n);
    m.m[3][2] = -(f + n) / (f - n);
    return m;
}

Matrix4x4 projection(const Camera& cam, float aspect) {
    // Both depth formulas divide by the gap between the planes, so far is kept beyond near: near
    // 10 with far 5 becomes 10 and 10.01. The angle is clamped below for a like reason, as the
    // tangent is 0 at 0 degrees and unbounded at 180.
    const float n = std::max(cam.nearClipPlane, 1e-4f);
    const float f = std::max(cam.farClipPlane, n * 1.001f);
    return cam.orthographic ? orthographic(cam.orthographicSize, aspect, n, f)
                            : perspective(std::clamp(cam.fieldOfView, 1e-3f, 179.0f), aspect, n, f);
}

// Cofactor expansion over the 16 floats in memory order: inv collects the adjugate, which is then
// divided by the determinant.
Matrix4x4 inverse(const Matrix4x4& in) {
    const float* m = &in.m[0][0];
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    Matrix4x4 out;
    // A matrix too close to singular yields the default matrix instead of huge values. The bound
    // is absolute: a uniform scale of 1e-7 has a determinant of 1e-21 and counts as singular.
    if (std::fabs(det) < 1e-20f) return out;
    std::memcpy(&out.m[0][0], inv, sizeof inv);
    for (auto& col : out.m)
        for (float& v : col) v /= det;
    return out;
}

// A point is inside when -w <= x, y, z <= w, so each plane is the w row plus or minus another row.
// The order is left, right, bottom, top, near, far, with normals pointing inwards.
Frustum frustumPlanes(const Matrix4x4& vp) {
    auto row = [&](int r) {
        return std::array<float, 4>{vp.m[0][r], vp.m[1][r], vp.m[2][r], vp.m[3][r]};
    };
    auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Frustum out;
    const std::array<float, 4>* rows[3] = {&r0, &r1, &r2};
    int k = 0;
    for (auto* r : rows)
        for (float sign : {1.0f, -1.0f}) {
            Vector3 n{r3[0] + sign * (*r)[0], r3[1] + sign * (*r)[1], r3[2] + sign * (*r)[2]};
            float d = r3[3] + sign * (*r)[3];
            // Dividing by the normal's length makes the plane equation give true distances, which
            // visible compares with a radius.
            float len = n.magnitude();
            out[size_t(k++)] = {n / len, d / len};
        }
    return out;
}

// Rejects a sphere only when it lies wholly behind one plane: at distance -2, radius 1 is out and
// radius 3 stays. A sphere just outside a corner can still pass.
bool visible(const Frustum& planes, Vector3 c, float r) {
    for (auto& p : planes)
        if (Vector3::Dot(p.n, c) + p.d < -r) return false;
    return true;
}

// Covers the rotation and scale part only. It is negative when the matrix mirrors: scale (-1, 1,
// 1) gives -1.
float determinant3(const Matrix4x4& m) {
    return m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[2][1] * m.m[1][2]) -
           m.m[1][0] * (m.m[0][1] * m.m[2][2] - m.m[2][1] * m.m[0][2]) +
           m.m[2][0] * (m.m[0][1] * m.m[1][2] - m.m[1][1] * m.m[0][2]);
}

// The length of the longest axis column, so scale (1, 2, 3) gives 3 under any rotation. Squares
// are compared, so one root is enough.
float maxScale(const Matrix4x4& m) {
    float best = 0;
    for (int c = 0; c < 3; ++c)
        best =
            std::max(best, m.m[c][0] * m.m[c][0] + m.m[c][1] * m.m[c][1] + m.m[c][2] * m.m[c][2]);
    return std::sqrt(best);
}

}  // namespace render_math

}  // namespace eng
