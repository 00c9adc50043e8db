#include "platform/render/texture_bake.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_lists.h"
#include "platform/render/sprite_renderer.h"

namespace eng {
namespace {

constexpr const char* kUnlitShader = "Unlit/Color";

CameraReader& reader() {
    static CameraReader r;
    return r;
}

struct Rgba {
    float r, g, b, a;
};

// Bilinear from the full-size picture, repeating, with GL's texel centres and its bottom-up
// texture coordinates over our top-down rows.
Rgba sample(const Image8& t, float u, float v) {
    const float fx = u * float(t.width) - 0.5f, fy = v * float(t.height) - 0.5f;
    const float x0f = std::floor(fx), y0f = std::floor(fy);
    const float ax = fx - x0f, ay = fy - y0f;
    auto wrap = [](long n, int size) { return int(((n % size) + size) % size); };
    const long x0 = long(x0f), y0 = long(y0f);
    const int xs[2] = {wrap(x0, t.width), wrap(x0 + 1, t.width)};
    const int ys[2] = {t.height - 1 - wrap(y0, t.height), t.height - 1 - wrap(y0 + 1, t.height)};
    float c[4] = {0, 0, 0, 0};
    const float wx[2] = {1 - ax, ax}, wy[2] = {1 - ay, ay};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const float w = wx[i] * wy[j];
            if (w == 0) continue;
            const std::uint8_t* p = &t.rgba[(size_t(ys[j]) * size_t(t.width) + size_t(xs[i])) * 4];
            for (int k = 0; k < 4; ++k) c[k] += w * float(p[k]);
        }
    return {c[0] / 255, c[1] / 255, c[2] / 255, c[3] / 255};
}

std::uint8_t toByte(float f) { return std::uint8_t(std::lround(Mathf::Clamp01(f) * 255)); }

struct Vert {
    float x, y;  // frame-buffer pixels, y up
    Vector2 uv;
};

// One triangle, either winding, pixel centres inside it.
void raster(Image8& out, const Vert& a, const Vert& b, const Vert& c, const Image8& tex,
            Color tint, bool blend) {
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::abs(area) < 1e-12f) return;
    const float inv = 1 / area;
    const int W = out.width, H = out.height;
    const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(W - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(H - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int py = y0; py <= y1; ++py) {
        const float cy = float(py) + 0.5f;
        std::uint8_t* row = &out.rgba[size_t(H - 1 - py) * size_t(W) * 4];
        for (int px = x0; px <= x1; ++px) {
            const float cx = float(px) + 0.5f;
            // Barycentric weights of a, b and c, each positive inside whatever the winding.
            const float wa = ((b.x - cx) * (c.y - cy) - (b.y - cy) * (c.x - cx)) * inv;
            const float wb = ((c.x - cx) * (a.y - cy) - (c.y - cy) * (a.x - cx)) * inv;
            const float wc = 1 - wa - wb;
            if (wa < 0 || wb < 0 || wc < 0) continue;
            const float u = wa * a.uv.x + wb * b.uv.x + wc * c.uv.x;
            const float v = wa * a.uv.y + wb * b.uv.y + wc * c.uv.y;
            const Rgba s = sample(tex, u, v);
            const float src[4] = {s.r * tint.r, s.g * tint.g, s.b * tint.b, s.a * tint.a};
            std::uint8_t* d = row + size_t(px) * 4;
            if (!blend) {
                for (int k = 0; k < 4; ++k) d[k] = toByte(src[k]);
                continue;
            }
            const float al = Mathf::Clamp01(src[3]);
            for (int k = 0; k < 4; ++k)
                d[k] = toByte(src[k] * al + float(d[k]) / 255 * (1 - al));
        }
    }
}

Vert project(const Camera& cam, Vector3 world, Vector2 uv, int w, int h) {
    const Vector3 v = cam.WorldToViewportPoint(world);
    return {v.x * float(w), v.y * float(h), uv};
}

void composeMesh(const Camera& cam, const MeshRenderer& mr, Image8& out) {
    const Mesh& mesh = *mr.sharedMesh;
    const Material* m = mr.sharedMaterials.empty() ? nullptr : mr.sharedMaterials[0].get();
    if (!m || m->shader != kUnlitShader) {
        static std::set<const void*> warned;
        if (warned.insert(&mr).second)
            Debug::LogWarning(fmt::format(
                "\"{}\": only {} meshes and sprites are composed without GL; left out",
                mr.gameObject()->name, kUnlitShader));
        return;
    }
    auto tex = m->mainTexture();
    static const Image8 white{1, 1, {255, 255, 255, 255}};
    const Image8& img = tex ? tex->cpuImage() : white;
    const Matrix4x4& model = mr.transform()->localToWorldMatrix();
    std::vector<Vert> verts(mesh.vertices.size());
    for (size_t i = 0; i < verts.size(); ++i)
        verts[i] = project(cam, model.MultiplyPoint3x4(mesh.vertices[i]),
                           i < mesh.uv.size() ? mesh.uv[i] : Vector2{0, 0}, out.width,
                           out.height);
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const auto ia = size_t(mesh.triangles[t]), ib = size_t(mesh.triangles[t + 1]),
                   ic = size_t(mesh.triangles[t + 2]);
        if (ia >= verts.size() || ib >= verts.size() || ic >= verts.size()) continue;
        raster(out, verts[ia], verts[ib], verts[ic], img, m->color(), false);
    }
}

}  // namespace

void composeCamera(const Camera& cam, Image8& out) {
    out.width = cam.pixelWidth();
    out.height = cam.pixelHeight();
    Color clear{0, 0, 0, 0};
    if (cam.clearFlags == CameraClearFlags::SolidColor ||
        cam.clearFlags == CameraClearFlags::Skybox)
        clear = {cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1};
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    const std::uint8_t px[4] = {toByte(clear.r), toByte(clear.g), toByte(clear.b), toByte(clear.a)};
    for (size_t i = 0; i < out.rgba.size(); i += 4) std::copy_n(px, 4, &out.rgba[i]);

    // Opaque meshes far to near, as the depth test would leave them for flat layers.
    struct Far {
        const MeshRenderer* mr;
        float distance;
    };
    std::vector<Far> meshes;
    const Vector3 eye = cam.transform()->position(), forward = cam.transform()->forward();
    render_lists::renderers().forEach([&](Renderer* r) {
        auto* mr = dynamic_cast<MeshRenderer*>(r);
        if (!mr || !mr->sharedMesh || !cam.drawsLayer(mr->gameObject()->layer)) return;
        meshes.push_back({mr, Vector3::Dot(mr->transform()->position() - eye, forward)});
    });
    std::stable_sort(meshes.begin(), meshes.end(),
                     [](const Far& a, const Far& b) { return a.distance > b.distance; });
    for (const Far& f : meshes) composeMesh(cam, *f.mr, out);

    static const Image8 white{1, 1, {255, 255, 255, 255}};
    for (const SpriteRenderer* s : spritesInDrawOrder(cam)) {
        Vector3 world[4];
        Vector2 uv[4];
        s->corners(world, uv);
        Vert v[4];
        for (int i = 0; i < 4; ++i) v[i] = project(cam, world[i], uv[i], out.width, out.height);
        const Image8& img = s->sprite ? s->sprite->cpuImage() : white;
        raster(out, v[0], v[1], v[2], img, s->color, true);
        raster(out, v[0], v[2], v[3], img, s->color, true);
    }
}

void setCameraReader(CameraReader r) { reader() = std::move(r); }

bool readRenderTexture(const std::shared_ptr<RenderTexture>& rt, Image8& out, std::string& why) {
    const Camera* cam = nullptr;
    for (const Camera* c : Camera::allCameras())
        if (rt && c->targetTexture == rt) {
            cam = c;
            break;
        }
    if (!cam) {
        why = "no enabled camera draws into it";
        return false;
    }
    if (reader() && reader()(*cam, out)) return true;
    composeCamera(*cam, out);
    return true;
}

std::shared_ptr<Texture> bakeRenderTexture(const std::shared_ptr<RenderTexture>& rt,
                                           const std::string& name) {
    Image8 img;
    std::string why;
    if (!readRenderTexture(rt, img, why)) {
        Debug::LogWarning(
            fmt::format("render texture \"{}\" cannot be baked: {}", rt ? rt->name : "", why));
        return nullptr;
    }
    return Texture::FromImage(name, std::move(img));
}

}  // namespace eng
