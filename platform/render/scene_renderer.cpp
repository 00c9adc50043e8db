#include "platform/render/scene_renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/painter.h"
#include "platform/render/particle_system.h"
#include "platform/render/projector.h"
#include "platform/render/render_settings.h"
#include "platform/render/text_mesh.h"
#include "platform/services/display.h"
#include "platform/vehicles/navigation_overlay.h"

namespace eng {

// ---- matrices --------------------------------------------------------------------------------

namespace render_math {

Matrix4x4 viewMatrix(Vector3 p, Quaternion q) {
    Matrix4x4 r = Matrix4x4::Rotate(q);
    Matrix4x4 v;
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) v.m[c][row] = r.m[row][c];
        v.m[3][row] = -(r.m[row][0] * p.x + r.m[row][1] * p.y + r.m[row][2] * p.z);
    }
    for (int c = 0; c < 4; ++c) v.m[c][2] = -v.m[c][2];
    return v;
}

Matrix4x4 perspective(float fovY, float aspect, float n, float f) {
    Matrix4x4 m;
    const float t = 1.0f / std::tan(fovY * 0.5f * Mathf::Deg2Rad);
    m.m[0][0] = t / aspect;
    m.m[1][1] = t;
    m.m[2][2] = (f + n) / (n - f);
    m.m[2][3] = -1;
    m.m[3][2] = 2 * f * n / (n - f);
    m.m[3][3] = 0;
    return m;
}

Matrix4x4 orthographic(float halfHeight, float aspect, float n, float f) {
    Matrix4x4 m;
    m.m[0][0] = 1.0f / (halfHeight * aspect);
    m.m[1][1] = 1.0f / halfHeight;
    m.m[2][2] = -2.0f / (f - n);
    m.m[3][2] = -(f + n) / (f - n);
    return m;
}

Matrix4x4 projection(const Camera& cam, float aspect) {
    const float n = std::max(cam.nearClipPlane, 1e-4f);
    const float f = std::max(cam.farClipPlane, n * 1.001f);
    return cam.orthographic ? orthographic(cam.orthographicSize, aspect, n, f)
                            : perspective(std::clamp(cam.fieldOfView, 1e-3f, 179.0f), aspect, n, f);
}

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
    if (std::fabs(det) < 1e-20f) return out;
    std::memcpy(&out.m[0][0], inv, sizeof inv);
    for (auto& col : out.m)
        for (float& v : col) v /= det;
    return out;
}

}  // namespace render_math

namespace {

using namespace render_math;

const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aModel;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vLight;
void main() {
    vec4 w = aModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    // the inverse transpose of a rotation and scale: the model divided by the squared scales
    vec3 s2 = vec3(dot(aModel[0].xyz, aModel[0].xyz), dot(aModel[1].xyz, aModel[1].xyz),
                   dot(aModel[2].xyz, aModel[2].xyz));
    vNormal = mat3(aModel) * (aNormal / max(s2, vec3(1e-8)));
    vUv = aUv;
    vLight = uLightViewProj * w;
    gl_Position = uViewProj * w;
}
)";

const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vLight;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uGloss;
uniform float uMetal;
uniform int uUnlit;
uniform sampler2D uMainTex;
uniform sampler2D uDetail;
uniform int uHasDetail;
uniform sampler2D uDecal;
uniform int uHasDecal;
uniform sampler2DShadow uShadowMap;
uniform int uShadows;
uniform vec3 uCameraPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform int uLightCount;
uniform vec4 uLightPos[8];
uniform vec4 uLightColor[8];
out vec4 outColor;

vec3 shade(vec3 n, vec3 v, vec3 l, vec3 radiance, vec3 diffuse, vec3 specular, float shininess) {
    float nl = max(dot(n, l), 0.0);
    vec3 h = normalize(l + v);
    float spec = pow(max(dot(n, h), 0.0), shininess) * (shininess + 8.0) / 25.1327;
    return radiance * nl * (diffuse + specular * spec);
}

void main() {
    vec4 albedo = uColor * texture(uMainTex, vUv);
    // Layers over the paint, each by its own alpha: rust on the body, a decal on the glass.
    if (uHasDetail == 1) {
        vec4 d = texture(uDetail, vUv);
        albedo.rgb = mix(albedo.rgb, d.rgb, d.a);
    }
    if (uHasDecal == 1) {
        vec4 d = texture(uDecal, vUv);
        albedo = vec4(mix(albedo.rgb, d.rgb, d.a), max(albedo.a, d.a));
    }
    if (uUnlit == 1) {
        outColor = albedo;
        return;
    }
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPos - vWorld);
    if (dot(n, v) < 0.0) n = -n;
    vec3 diffuse = albedo.rgb * (1.0 - uMetal);
    vec3 specular = mix(vec3(0.04), albedo.rgb, uMetal) * uGloss;
    float shininess = exp2(10.0 * uGloss + 1.0);
    float lit = 1.0;
    if (uShadows == 1) {
        vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
        if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0)
            lit = texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
    }
    vec3 c = uAmbient * diffuse + uAmbient * specular * 0.5;
    c += lit * shade(n, v, -uSunDir, uSunColor, diffuse, specular, shininess);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 d = uLightPos[i].xyz - vWorld;
        float dist = length(d);
        float range = uLightPos[i].w;
        float fall = clamp(1.0 - dist / range, 0.0, 1.0);
        c += shade(n, v, d / max(dist, 1e-4), uLightColor[i].rgb * fall * fall, diffuse, specular,
                   shininess);
    }
    c += uEmission;
    if (uFog == 1) {
        float f = exp(-uFogDensity * length(uCameraPos - vWorld));
        c = mix(uFogColor, c, clamp(f, 0.0, 1.0));
    }
    outColor = vec4(c, albedo.a);
}
)";

const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 aModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * aModel * vec4(aPos, 1.0); }
)";

const char* kDepthFragment = R"(
void main() {}
)";

const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uSunDir;
uniform int uHasSun;
uniform vec3 uHorizon;
uniform vec4 uTint;
out vec4 outColor;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 zenith = vec3(0.22, 0.45, 0.82);
    vec3 ground = vec3(0.32, 0.32, 0.34);
    vec3 c = d.y > 0.0 ? mix(uHorizon, zenith, pow(d.y, 0.6)) : mix(uHorizon, ground, min(-d.y * 4.0, 1.0));
    if (uHasSun == 1) {
        float s = max(dot(d, -uSunDir), 0.0);
        c += vec3(1.0, 0.9, 0.7) * (pow(s, 800.0) * 4.0 + pow(s, 12.0) * 0.15);
    }
    outColor = vec4(c * uTint.rgb, 1.0);
}
)";

const char* kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenter;  // xyz, size
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec4 vColor;
out vec2 vCorner;
void main() {
    vec3 p = aCenter.xyz + (uRight * aCorner.x + uUp * aCorner.y) * aCenter.w;
    vColor = aColor;
    vCorner = aCorner;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

const char* kParticleFragment = R"(
in vec4 vColor;
in vec2 vCorner;
out vec4 outColor;
void main() {
    float r = length(vCorner) * 2.0;
    outColor = vec4(vColor.rgb, vColor.a * clamp(1.0 - r, 0.0, 1.0) * 1.5);
}
)";

// A projector's patch: a quad across its axes, lit by its colour through a falloff.
const char* kGlowVertex = R"(
layout(location = 0) in vec2 aCorner;
uniform mat4 uViewProj;
uniform vec3 uCenter;
uniform vec3 uAxisU;
uniform vec3 uAxisV;
out vec2 vCorner;
void main() {
    vCorner = aCorner;
    vec3 p = uCenter + uAxisU * (aCorner.x * 2.0) + uAxisV * (aCorner.y * 2.0);
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

const char* kGlowFragment = R"(
in vec2 vCorner;
uniform vec4 uColor;
uniform sampler2D uFalloff;
uniform int uHasFalloff;
out vec4 outColor;
void main() {
    float a = uHasFalloff == 1 ? texture(uFalloff, vCorner + 0.5).a
                               : clamp(1.0 - length(vCorner * 2.0), 0.0, 1.0);
    outColor = vec4(uColor.rgb * a, 1.0);
}
)";

struct Plane {
    Vector3 n;
    float d;
};

std::array<Plane, 6> frustumPlanes(const Matrix4x4& vp) {
    auto row = [&](int r) {
        return std::array<float, 4>{vp.m[0][r], vp.m[1][r], vp.m[2][r], vp.m[3][r]};
    };
    auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    std::array<Plane, 6> out;
    const std::array<float, 4>* rows[3] = {&r0, &r1, &r2};
    int k = 0;
    for (auto* r : rows)
        for (float sign : {1.0f, -1.0f}) {
            Vector3 n{r3[0] + sign * (*r)[0], r3[1] + sign * (*r)[1], r3[2] + sign * (*r)[2]};
            float d = r3[3] + sign * (*r)[3];
            float len = n.magnitude();
            out[size_t(k++)] = {n / len, d / len};
        }
    return out;
}

bool visible(const std::array<Plane, 6>& planes, Vector3 c, float r) {
    for (auto& p : planes)
        if (Vector3::Dot(p.n, c) + p.d < -r) return false;
    return true;
}

float determinant3(const Matrix4x4& m) {
    return m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[2][1] * m.m[1][2]) -
           m.m[1][0] * (m.m[0][1] * m.m[2][2] - m.m[2][1] * m.m[0][2]) +
           m.m[2][0] * (m.m[0][1] * m.m[1][2] - m.m[1][1] * m.m[0][2]);
}

float maxScale(const Matrix4x4& m) {
    float best = 0;
    for (int c = 0; c < 3; ++c)
        best =
            std::max(best, m.m[c][0] * m.m[c][0] + m.m[c][1] * m.m[c][1] + m.m[c][2] * m.m[c][2]);
    return std::sqrt(best);
}

// A small, stable hash: a particle keeps its direction for as long as it lives.
float hash01(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return float(x & 0xffffff) / float(0x1000000);
}

template <class F>
void forEachActive(GameObject* go, F&& f) {
    if (!go->alive() || !go->activeInHierarchy()) return;
    f(go);
    for (Transform* ch : go->transform()->children()) forEachActive(ch->gameObject(), f);
}

template <class F>
void forEachLoadedObject(F&& f) {
    for (Scene* s : Engine::loadedScenes())
        if (s)
            for (GameObject* root : s->GetRootGameObjects()) forEachActive(root, f);
}

}  // namespace

struct SceneRenderer::Item {
    MeshRenderer* renderer;
    gpu::MeshBuffers* buffers;
    Material* material;
    Matrix4x4 model;
    Vector3 center;
    float radius;
    bool mirrored;
    bool transparent;
    GLuint mainTexture;  // drawn in place of the material's, such as a plate with its text
};

// A text label's picture: its renderer's main texture with the text over it.
struct SceneRenderer::TextEntry {
    GLuint fbo = 0, texture = 0;
    int width = 0, height = 0;
    std::string text;
    Color color;
    float size = 0;
    GLuint background = 0;
    unsigned seen = 0;
};

SceneRenderer::SceneRenderer() {
    lit_ = std::make_unique<gpu::Program>("lit", kLitVertex, kLitFragment);
    depth_ = std::make_unique<gpu::Program>("depth", kDepthVertex, kDepthFragment);
    sky_ = std::make_unique<gpu::Program>("sky", kSkyVertex, kSkyFragment);
    particles_ = std::make_unique<gpu::Program>("particles", kParticleVertex, kParticleFragment);
    glow_ = std::make_unique<gpu::Program>("glow", kGlowVertex, kGlowFragment);
    glGenVertexArrays(1, &skyVao_);

    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f,  0.5f,
                             -0.5f, -0.5f, 0.5f, 0.5f,  -0.5f, 0.5f};
    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glGenBuffers(1, &particleBuffer_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
    for (GLuint a : {1u, 2u}) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                              reinterpret_cast<void*>(size_t(a - 1) * 4 * sizeof(float)));
        glVertexAttribDivisor(a, 1);
    }
    glGenVertexArrays(1, &glowVao_);
    glBindVertexArray(glowVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);

    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0,
                 GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

SceneRenderer::~SceneRenderer() {
    for (auto& [tm, e] : texts_) releaseText(e);
    glDeleteVertexArrays(1, &glowVao_);
    glDeleteVertexArrays(1, &skyVao_);
    glDeleteVertexArrays(1, &quadVao_);
    glDeleteBuffers(1, &quadVbo_);
    glDeleteBuffers(1, &particleBuffer_);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTex_);
}

void SceneRenderer::collect() {
    items_.clear();
    lights_.clear();
    markers_.clear();
    projectors_.clear();
    sun_ = nullptr;
    Light* firstSun = nullptr;
    forEachLoadedObject([&](GameObject* go) {
        for (auto& c : go->components()) {
            if (!c->alive()) continue;
            if (auto* mr = dynamic_cast<MeshRenderer*>(c.get())) {
                if (!mr->enabled() || !mr->sharedMesh || mr->sharedMesh->triangles.empty())
                    continue;
                auto mat = mr->sharedMaterial();
                gpu::MeshBuffers& b = meshes_.get(mr->sharedMesh);
                const Matrix4x4& model = go->transform()->localToWorldMatrix();
                Item it{mr,
                        &b,
                        mat.get(),
                        model,
                        model.MultiplyPoint3x4(b.center),
                        b.radius * maxScale(model),
                        determinant3(model) < 0,
                        mat && mat->shader == "Standard/Transparent",
                        0};
                auto* label = go->GetComponent<TextMesh>();
                if (label && label->enabled()) it.mainTexture = textTexture(*label, mat.get());
                items_.push_back(it);
            } else if (auto* l = dynamic_cast<Light*>(c.get())) {
                if (!l->enabled()) continue;
                if (l->lightType == LightType::Directional) {
                    if (!firstSun) firstSun = l;
                } else if (lights_.size() < 8) {
                    lights_.push_back(l);
                }
            } else if (auto* nav = dynamic_cast<NavigationOverlay*>(c.get())) {
                if (nav->markerVisible()) markers_.push_back(nav);
            } else if (auto* pr = dynamic_cast<Projector*>(c.get())) {
                if (pr->enabled() && pr->material) projectors_.push_back(pr);
            }
        }
    });
    // Labels no longer drawn give their pictures back.
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (it->second.seen != frames_) {
            releaseText(it->second);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
    RenderSettings* rs = RenderSettings::instance.get();
    Light* chosen = rs ? rs->sun.get() : nullptr;
    sun_ = chosen && chosen->isActiveAndEnabled() ? chosen : firstSun;
}

void SceneRenderer::setLighting(gpu::Program& p, Vector3 cameraPos) {
    RenderSettings* rs = RenderSettings::instance.get();
    Color ambient = rs ? rs->ambientLight : Color{0.21f, 0.23f, 0.26f, 1};
    p.set("uAmbient", Vector3{ambient.r, ambient.g, ambient.b});
    p.set("uCameraPos", cameraPos);
    if (sun_) {
        p.set("uSunDir", sun_->transform()->forward());
        Color c = sun_->color;
        p.set("uSunColor", Vector3{c.r, c.g, c.b} * sun_->intensity);
    } else {
        p.set("uSunDir", Vector3{0, -1, 0});
        p.set("uSunColor", Vector3::zero());
    }
    p.set("uFog", rs && rs->fog ? 1 : 0);
    if (rs) {
        p.set("uFogColor", Vector3{rs->fogColor.r, rs->fogColor.g, rs->fogColor.b});
        p.set("uFogDensity", rs->fogDensity);
    }
    float pos[32] = {}, col[32] = {};
    int n = 0;
    for (Light* l : lights_) {
        Vector3 lp = l->transform()->position();
        pos[n * 4] = lp.x;
        pos[n * 4 + 1] = lp.y;
        pos[n * 4 + 2] = lp.z;
        pos[n * 4 + 3] = std::max(l->range, 0.01f);
        col[n * 4] = l->color.r * l->intensity;
        col[n * 4 + 1] = l->color.g * l->intensity;
        col[n * 4 + 2] = l->color.b * l->intensity;
        ++n;
    }
    p.set("uLightCount", n);
    if (n) {
        glUniform4fv(p.at("uLightPos"), n, pos);
        glUniform4fv(p.at("uLightColor"), n, col);
    }
}

void SceneRenderer::render(GLuint screenFbo, int width, int height) {
    stats_ = {};
    const auto t0 = std::chrono::steady_clock::now();
    collect();
    stats_.prepareMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::vector<Camera*> cams = Camera::allCameras();

    // Shadows follow the first camera that draws to the screen.
    shadowsOn_ = false;
    QualityLevel q = QualitySettings::current();
    for (Camera* c : cams)
        if (!c->targetTexture) {
            if (sun_ && sun_->shadows && q.shadows && q.shadowDistance > 0)
                renderShadows(*c, width, height);
            break;
        }

    bool screenDrawn = false;
    for (Camera* c : cams) {
        if (c->targetTexture) {
            GLuint fbo = textures_.frameBuffer(c->targetTexture);
            renderCamera(*c, fbo, c->targetTexture->width, c->targetTexture->height);
        } else {
            renderCamera(*c, screenFbo, width, height);
            screenDrawn = true;
        }
    }
    if (!screenDrawn) {
        glBindFramebuffer(GL_FRAMEBUFFER, screenFbo);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (++frames_ % 120 == 0) {
        meshes_.sweep();
        textures_.sweep();
    }
}

void SceneRenderer::renderShadows(const Camera& cam, int width, int height) {
    const float dist = std::min(QualitySettings::current().shadowDistance, cam.farClipPlane);
    const Transform* ct = cam.transform();
    const float radius = dist * 0.5f + 1;
    const Vector3 center = ct->position() + ct->forward() * (dist * 0.5f);
    const Vector3 dir = sun_->transform()->forward();
    const Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
    const Quaternion rot = Quaternion::LookRotation(dir, up);
    const float back = radius * 2 + 50;
    Matrix4x4 view = viewMatrix(center - dir * back, rot);
    Matrix4x4 proj = orthographic(radius, 1, 0.1f, back + radius * 2);
    lightViewProj_ = proj * view;
    (void)width;
    (void)height;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    depth_->use();
    depth_->set("uViewProj", lightViewProj_);
    const auto prep0 = std::chrono::steady_clock::now();
    auto planes = frustumPlanes(lightViewProj_);
    std::map<gpu::MeshBuffers*, std::vector<const Item*>> byMesh;
    for (const Item& it : items_)
        if (it.renderer->castShadows && !it.transparent && visible(planes, it.center, it.radius))
            byMesh[it.buffers].push_back(&it);
    stats_.prepareMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - prep0)
            .count();
    for (auto& [mb, list] : byMesh) {
        instanceData_.resize(list.size() * 16);
        for (size_t i = 0; i < list.size(); ++i)
            std::memcpy(&instanceData_[i * 16], &list[i]->model.m[0][0], 16 * sizeof(float));
        glBindVertexArray(mb->vao);
        glBindBuffer(GL_ARRAY_BUFFER, meshes_.instanceBuffer());
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceData_.size() * sizeof(float)),
                     instanceData_.data(), GL_STREAM_DRAW);
        for (int c = 0; c < 4; ++c)
            glVertexAttribPointer(GLuint(3 + c), 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                                  reinterpret_cast<void*>(size_t(c) * 4 * sizeof(float)));
        glDrawElementsInstanced(GL_TRIANGLES, mb->indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(list.size()));
        ++stats_.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    shadowsOn_ = true;
}

void SceneRenderer::drawSky(const Matrix4x4& invViewProj, Color tint) {
    RenderSettings* rs = RenderSettings::instance.get();
    Vector3 horizon{0.72f, 0.82f, 0.92f};
    if (rs && rs->fog) horizon = Vector3{rs->fogColor.r, rs->fogColor.g, rs->fogColor.b};
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    sky_->use();
    sky_->set("uInvViewProj", invViewProj);
    sky_->set("uHasSun", sun_ ? 1 : 0);
    if (sun_) sky_->set("uSunDir", sun_->transform()->forward());
    sky_->set("uHorizon", horizon);
    sky_->set("uTint", tint);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
}

void SceneRenderer::renderCamera(Camera& cam, GLuint fbo, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    const float aspect = float(width) / float(std::max(height, 1));
    const Transform* ct = cam.transform();
    Matrix4x4 view = viewMatrix(ct->position(), ct->rotation());
    Matrix4x4 viewProj = projection(cam, aspect) * view;

    glDepthMask(GL_TRUE);
    switch (cam.clearFlags) {
        case CameraClearFlags::Skybox:
            glClear(GL_DEPTH_BUFFER_BIT);
            drawSky(inverse(viewProj), Color::white());
            break;
        case CameraClearFlags::SolidColor: {
            Color b = cam.backgroundColor;
            glClearColor(b.r, b.g, b.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        case CameraClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }

    const auto prep0 = std::chrono::steady_clock::now();
    auto planes = frustumPlanes(viewProj);
    // Opaque: one draw per mesh, material and handedness, front to back by batch.
    using Key = std::tuple<gpu::MeshBuffers*, Material*, bool, GLuint>;
    std::map<Key, std::vector<const Item*>> batches;
    std::vector<const Item*> transparent;
    for (const Item& it : items_) {
        if (!visible(planes, it.center, it.radius)) {
            ++stats_.culled;
            continue;
        }
        ++stats_.drawn;
        if (it.transparent)
            transparent.push_back(&it);
        else
            batches[{it.buffers, it.material, it.mirrored, it.mainTexture}].push_back(&it);
    }
    stats_.prepareMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - prep0)
            .count();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    lit_->use();
    lit_->set("uViewProj", viewProj);
    lit_->set("uLightViewProj", lightViewProj_);
    setLighting(*lit_, ct->position());
    lit_->set("uMainTex", 0);
    lit_->set("uShadowMap", 1);
    lit_->set("uDetail", 2);
    lit_->set("uDecal", 3);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE0);

    // Every instance of the pass in one upload; each batch points at its part.
    instanceData_.clear();
    for (auto& [key, list] : batches)
        for (const Item* it : list)
            instanceData_.insert(instanceData_.end(), &it->model.m[0][0], &it->model.m[0][0] + 16);
    for (const Item* it : transparent)
        instanceData_.insert(instanceData_.end(), &it->model.m[0][0], &it->model.m[0][0] + 16);
    glBindBuffer(GL_ARRAY_BUFFER, meshes_.instanceBuffer());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceData_.size() * sizeof(float)),
                 instanceData_.data(), GL_STREAM_DRAW);

    auto bindLayer = [&](Material* m, const char* property, const char* flag, GLenum unit) {
        auto layer = m ? m->GetTexture(property) : nullptr;
        lit_->set(flag, layer ? 1 : 0);
        if (!layer) return;
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, textures_.texture(layer));
        glActiveTexture(GL_TEXTURE0);
    };
    auto bindMaterial = [&](Material* m, bool receiveShadows, GLuint mainTexture) {
        Color c = m ? m->color() : Color{1, 0, 1, 1};
        lit_->set("uColor", c);
        Color e = m ? m->GetColor("_EmissionColor", Color::black()) : Color::black();
        lit_->set("uEmission", Vector3{e.r, e.g, e.b});
        lit_->set("uGloss", m ? Mathf::Clamp01(m->GetFloat("_Glossiness", 0.5f)) : 0.5f);
        lit_->set("uMetal", m ? Mathf::Clamp01(m->GetFloat("_Metallic", 0)) : 0.0f);
        lit_->set("uUnlit", m && m->shader == "Unlit/Color" ? 1 : 0);
        lit_->set("uShadows", shadowsOn_ && receiveShadows ? 1 : 0);
        bindLayer(m, "_DetailAlbedoMap", "uHasDetail", GL_TEXTURE2);
        bindLayer(m, "_DecalsLayer", "uHasDecal", GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D,
                      mainTexture ? mainTexture : textures_.texture(m ? m->mainTexture() : nullptr));
    };
    auto drawAt = [&](gpu::MeshBuffers* mb, size_t first, size_t count) {
        glBindVertexArray(mb->vao);
        glBindBuffer(GL_ARRAY_BUFFER, meshes_.instanceBuffer());
        for (int c = 0; c < 4; ++c)
            glVertexAttribPointer(
                GLuint(3 + c), 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                reinterpret_cast<void*>((first * 16 + size_t(c) * 4) * sizeof(float)));
        glDrawElementsInstanced(GL_TRIANGLES, mb->indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(count));
        ++stats_.drawCalls;
    };

    size_t offset = 0;
    glDisable(GL_BLEND);
    for (auto& [key, list] : batches) {
        auto [mb, mat, mirrored, mainTexture] = key;
        // Our view turns z around, so faces whose normal points at the eye wind clockwise.
        glFrontFace(mirrored ? GL_CCW : GL_CW);
        bindMaterial(mat, list.front()->renderer->receiveShadows, mainTexture);
        drawAt(mb, offset, list.size());
        offset += list.size();
    }

    // Transparent: back to front, blended, without writing depth.
    if (!transparent.empty()) {
        const Vector3 eye = ct->position();
        std::vector<std::pair<const Item*, size_t>> order;
        for (size_t i = 0; i < transparent.size(); ++i)
            order.push_back({transparent[i], offset + i});
        std::sort(order.begin(), order.end(), [&](auto& a, auto& b) {
            return (a.first->center - eye).sqrMagnitude() > (b.first->center - eye).sqrMagnitude();
        });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (auto& [it, at] : order) {
            glFrontFace(it->mirrored ? GL_CCW : GL_CW);
            bindMaterial(it->material, it->renderer->receiveShadows, it->mainTexture);
            drawAt(it->buffers, at, 1);
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glDisable(GL_CULL_FACE);
    drawProjectors(viewProj);
    drawParticles(view, viewProj);
    glBindVertexArray(0);
}

void SceneRenderer::drawProjectors(const Matrix4x4& viewProj) {
    if (projectors_.empty()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    // Over the ground it lies on, not fighting it.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    glow_->use();
    glow_->set("uViewProj", viewProj);
    glow_->set("uFalloff", 0);
    glBindVertexArray(glowVao_);
    for (const Projector* p : projectors_) {
        const Transform* t = p->transform();
        const float half = std::max(p->orthographicSize, 0.0f);
        glow_->set("uCenter", t->position() + t->forward() * std::max(p->farClipPlane, 0.0f));
        glow_->set("uAxisU", t->right() * (half * std::max(p->aspectRatio, 0.0f)));
        glow_->set("uAxisV", t->up() * half);
        glow_->set("uColor", p->material->color());
        auto falloff = p->material->GetTexture("_FalloffTex");
        glow_->set("uHasFalloff", falloff ? 1 : 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textures_.texture(falloff));
        glDrawArrays(GL_TRIANGLES, 0, 6);
        ++stats_.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void SceneRenderer::releaseText(TextEntry& e) {
    if (e.fbo) glDeleteFramebuffers(1, &e.fbo);
    if (e.texture) glDeleteTextures(1, &e.texture);
    e.fbo = e.texture = 0;
}

GLuint SceneRenderer::textTexture(const TextMesh& label, Material* m) {
    if (!textPainter_ && !textFailed_) {
        try {
            textPainter_ = std::make_unique<Painter>(textures_);
        } catch (const std::exception& ex) {
            // The plates still show their pictures, without their text.
            textFailed_ = true;
            Debug::LogWarning(std::string("world text is not drawn: ") + ex.what());
        }
    }
    if (!textPainter_) return 0;
    TextEntry& e = texts_[&label];
    e.seen = frames_;
    const int w = std::clamp(label.textureWidth, 1, 4096);
    const int h = std::clamp(label.textureHeight, 1, 4096);
    const GLuint background = textures_.texture(m ? m->mainTexture() : nullptr);
    if (e.fbo && e.width == w && e.height == h && e.text == label.text &&
        e.color == label.color && e.size == label.fontSize && e.background == background)
        return e.texture;
    if (!e.fbo || e.width != w || e.height != h) {
        releaseText(e);
        glGenTextures(1, &e.texture);
        glBindTexture(GL_TEXTURE_2D, e.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &e.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, e.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, e.texture, 0);
        e.width = w;
        e.height = h;
    }
    // The material's colour tints the picture when the plate is drawn, so it is not baked in.
    glBindFramebuffer(GL_FRAMEBUFFER, e.fbo);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const ui::Rect all{0, 0, float(w), float(h)};
    textPainter_->begin(w, h);
    textPainter_->rect(all, Color::white(), background);
    textPainter_->text(all, label.text, label.fontSize, label.color);
    textPainter_->end();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    e.text = label.text;
    e.color = label.color;
    e.size = label.fontSize;
    e.background = background;
    return e.texture;
}

void SceneRenderer::drawParticles(const Matrix4x4& view, const Matrix4x4& viewProj) {
    std::vector<float> data;
    std::vector<std::pair<size_t, size_t>> runs;
    forEachLoadedObject([&](GameObject* go) {
        for (auto* ps : go->GetComponents<ParticleSystem>()) {
            if (!ps->enabled() || ps->particleCount() == 0) continue;
            const Transform* t = go->transform();
            const Vector3 origin = t->position(), fwd = t->forward(), right = t->right(),
                          up = t->up();
            const auto& ages = ps->particleAges();
            const float now = Time::time();
            const float life = std::max(ps->startLifetime, 1e-3f);
            size_t sameRun = 0;
            for (size_t i = 0; i < ages.size(); ++i) {
                sameRun = i > 0 && ages[i] == ages[i - 1] ? sameRun + 1 : 0;
                const auto birth = std::uint32_t(std::lround((now - ages[i]) * 1000.0f));
                const std::uint32_t seed = birth * 2654435761U + std::uint32_t(sameRun) * 40503U +
                                           std::uint32_t(reinterpret_cast<std::uintptr_t>(ps));
                const float a = hash01(seed) * 2 * Mathf::PI, r = std::sqrt(hash01(seed ^ 0x9e37U));
                const float cone = std::tan(25 * Mathf::Deg2Rad);
                Vector3 dir =
                    (fwd + (right * std::cos(a) + up * std::sin(a)) * (r * cone)).normalized();
                Vector3 p = origin + dir * (ps->startSpeed * ages[i]);
                Color c = ps->startColor;
                data.insert(data.end(), {p.x, p.y, p.z, ps->startSize, c.r, c.g, c.b,
                                         c.a * Mathf::Clamp01(1 - ages[i] / life)});
            }
            runs.push_back({data.size() / 8 - ages.size(), ages.size()});
            stats_.particles += int(ages.size());
        }
    });
    if (data.empty()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    particles_->use();
    particles_->set("uViewProj", viewProj);
    // The view's first two rows are the camera's right and up in the world.
    particles_->set("uRight", Vector3{view.m[0][0], view.m[1][0], view.m[2][0]});
    particles_->set("uUp", Vector3{view.m[0][1], view.m[1][1], view.m[2][1]});
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(),
                 GL_STREAM_DRAW);
    for (auto [first, count] : runs) {
        for (GLuint a : {1u, 2u})
            glVertexAttribPointer(
                a, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                reinterpret_cast<void*>((first * 8 + (a - 1) * 4) * sizeof(float)));
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(count));
        ++stats_.drawCalls;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace eng
