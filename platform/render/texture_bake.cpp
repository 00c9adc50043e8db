#include "platform/render/texture_bake.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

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

// Bilinear from the full-size picture, repeating, with GL's texel centres and its bottom-up
// texture coordinates over our top-down rows. Coordinates are texels in 16.16 fixed point and
// the weights 8 bits, as GL's own filtering keeps them; a tap of no weight is not read, so a
// picture drawn at its own size reads one texel a pixel.
inline int wrapTexel(int n, int size) {
    return n >= 0 && n < size ? n : ((n % size) + size) % size;
}

// Texels as packed RGBA (r in the low byte), two channels to a word in the lerps: each lane
// holds 255 * 256 at most, so the lanes never spill into each other.
inline std::uint32_t texel(const Image8& t, int x, int row) {
    std::uint32_t p;
    std::memcpy(&p, t.rgba.data() + (size_t(row) * size_t(t.width) + size_t(x)) * 4, 4);
    return p;
}

inline std::uint32_t lerp8(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t rb = ((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8;
    const std::uint32_t ga = (((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w);
    return (rb & 0x00FF00FFu) | (ga & 0xFF00FF00u);
}

inline std::uint32_t sample(const Image8& t, std::int64_t fu, std::int64_t fv) {
    const int xi = int(fu >> 16), yi = int(fv >> 16);
    const std::uint32_t ax = std::uint32_t(fu >> 8) & 0xFF, ay = std::uint32_t(fv >> 8) & 0xFF;
    const int x0 = wrapTexel(xi, t.width), y0 = t.height - 1 - wrapTexel(yi, t.height);
    const std::uint32_t p00 = texel(t, x0, y0);
    if ((ax | ay) == 0) return p00;
    const int x1 = wrapTexel(xi + 1, t.width), y1 = t.height - 1 - wrapTexel(yi + 1, t.height);
    const std::uint32_t top = lerp8(p00, texel(t, x1, y0), ax);
    const std::uint32_t bottom = lerp8(texel(t, x0, y1), texel(t, x1, y1), ax);
    return lerp8(top, bottom, ay);
}

// Texels in 16.16, held inside 2^14 texels either way (a picture repeated that far is noise).
inline std::int64_t fixed(float texels) {
    return std::int64_t(std::lround(std::clamp(texels, -16384.0f, 16384.0f) * 65536.0f));
}

inline std::uint8_t toByte(float f) {
    return std::uint8_t(int(std::min(std::max(f, 0.0f), 1.0f) * 255 + 0.5f));
}

struct Vert {
    float x, y;  // frame-buffer pixels, y up
    Vector2 uv;
};

// A convex polygon (a triangle, or a sprite's parallelogram) whose texture coordinates are
// affine across it, either winding: the pixels whose centres lie inside, row by row.
struct Prim {
    Vert v[4];
    int n;
    const Image8* tex;
    Color tint;
    bool blend;
};

// Rows band0 to band1 - 1 (from the bottom) only, so bands can be filled side by side.
void raster(Image8& out, const Prim& prim, int band0, int band1) {
    const Vert* v = prim.v;
    const int n = prim.n;
    const Image8& tex = *prim.tex;
    const Color tint = prim.tint;
    const bool blend = prim.blend;
    const Vert &a = v[0], &b = v[1], &c = v[2];
    const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (std::abs(det) < 1e-12f) return;
    const float dudx = ((b.uv.x - a.uv.x) * (c.y - a.y) - (c.uv.x - a.uv.x) * (b.y - a.y)) / det;
    const float dudy = ((c.uv.x - a.uv.x) * (b.x - a.x) - (b.uv.x - a.uv.x) * (c.x - a.x)) / det;
    const float dvdx = ((b.uv.y - a.uv.y) * (c.y - a.y) - (c.uv.y - a.uv.y) * (b.y - a.y)) / det;
    const float dvdy = ((c.uv.y - a.uv.y) * (b.x - a.x) - (b.uv.y - a.uv.y) * (c.x - a.x)) / det;
    float top = v[0].y, bottom = v[0].y;
    for (int i = 1; i < n; ++i) {
        top = std::max(top, v[i].y);
        bottom = std::min(bottom, v[i].y);
    }
    const int W = out.width, H = out.height;
    const int y0 = std::max(band0, int(std::ceil(bottom - 0.5f)));
    const int y1 = std::min(band1 - 1, int(std::floor(top - 0.5f)));
    // The tint in 8.8 fixed point: 256 is 1, so white leaves the texel as it is.
    const int tint8[4] = {int(std::lround(Mathf::Clamp01(tint.r) * 256)),
                          int(std::lround(Mathf::Clamp01(tint.g) * 256)),
                          int(std::lround(Mathf::Clamp01(tint.b) * 256)),
                          int(std::lround(Mathf::Clamp01(tint.a) * 256))};
    const float tw = float(tex.width), th = float(tex.height);
    for (int py = y0; py <= y1; ++py) {
        const float cy = float(py) + 0.5f;
        float left = 1e30f, right = -1e30f;
        for (int i = 0; i < n; ++i) {
            const Vert &p = v[i], &q = v[(i + 1) % n];
            if ((p.y > cy) == (q.y > cy) && p.y != cy) continue;
            if (p.y == q.y) {
                left = std::min({left, p.x, q.x});
                right = std::max({right, p.x, q.x});
                continue;
            }
            const float x = p.x + (cy - p.y) * (q.x - p.x) / (q.y - p.y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        const int x0 = std::max(0, int(std::ceil(left - 0.5f)));
        const int x1 = std::min(W - 1, int(std::floor(right - 0.5f)));
        if (x0 > x1) continue;
        std::uint8_t* d = &out.rgba[(size_t(H - 1 - py) * size_t(W) + size_t(x0)) * 4];
        const float u = a.uv.x + dudx * (float(x0) + 0.5f - a.x) + dudy * (cy - a.y);
        const float w = a.uv.y + dvdx * (float(x0) + 0.5f - a.x) + dvdy * (cy - a.y);
        std::int64_t fu = fixed(u * tw - 0.5f), fv = fixed(w * th - 0.5f);
        const std::int64_t du = fixed(dudx * tw), dv = fixed(dvdx * th);
        for (int px = x0; px <= x1; ++px, d += 4, fu += du, fv += dv) {
            const std::uint32_t p = sample(tex, fu, fv);
            if (blend && (p >> 24) == 0) continue;  // the clear part of a sticker
            int t[4];
            for (int k = 0; k < 4; ++k) t[k] = (int((p >> (8 * k)) & 0xFF) * tint8[k] + 127) >> 8;
            if (!blend) {
                for (int k = 0; k < 4; ++k) d[k] = std::uint8_t(t[k]);
                continue;
            }
            const int al = t[3];
            if (al == 0) continue;
            // (src * a + dst * (255 - a)) / 255, rounded
            for (int k = 0; k < 4; ++k) {
                const int x = t[k] * al + d[k] * (255 - al) + 128;
                d[k] = std::uint8_t((x + (x >> 8)) >> 8);
            }
        }
    }
}

Vert project(const Camera& cam, Vector3 world, Vector2 uv, int w, int h) {
    const Vector3 v = cam.WorldToViewportPoint(world);
    return {v.x * float(w), v.y * float(h), uv};
}

void composeMesh(const Camera& cam, const MeshRenderer& mr, const Image8& out,
                 std::vector<Prim>& prims) {
    const Mesh& mesh = *mr.sharedMesh;
    const Material* m = mr.sharedMaterials.empty() ? nullptr : mr.sharedMaterials[0].get();
    if (!m || m->shader != kUnlitShader) {
        static std::set<const void*> warned;
        if (warned.insert(&mr).second)
            Debug::LogWarning(
                fmt::format("\"{}\": only {} meshes and sprites are composed without GL; left out",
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
                           i < mesh.uv.size() ? mesh.uv[i] : Vector2{0, 0}, out.width, out.height);
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const auto ia = size_t(mesh.triangles[t]), ib = size_t(mesh.triangles[t + 1]),
                   ic = size_t(mesh.triangles[t + 2]);
        if (ia >= verts.size() || ib >= verts.size() || ic >= verts.size()) continue;
        prims.push_back({{verts[ia], verts[ib], verts[ic], {}}, 3, &img, m->color(), false});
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
    std::vector<Prim> prims;
    for (const Far& f : meshes) composeMesh(cam, *f.mr, out, prims);

    static const Image8 white{1, 1, {255, 255, 255, 255}};
    for (const SpriteRenderer* s : spritesInDrawOrder(cam)) {
        Vector3 world[4];
        Vector2 uv[4];
        s->corners(world, uv);
        Prim p{{}, 4, s->sprite ? &s->sprite->cpuImage() : &white, s->color, true};
        for (int i = 0; i < 4; ++i) p.v[i] = project(cam, world[i], uv[i], out.width, out.height);
        prims.push_back(p);
    }

    // Bands of rows side by side, each drawing every primitive in order over its own rows: the
    // pixels are the same as one pass makes. Pictures were read above, so the bands only read.
    const int H = out.height;
    const int bands = H * out.width >= 256 * 256
                          ? int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u))
                          : 1;
    auto band = [&](int b) {
        const int lo = H * b / bands, hi = H * (b + 1) / bands;
        for (const Prim& p : prims) raster(out, p, lo, hi);
    };
    std::vector<std::thread> helpers;
    for (int b = 1; b < bands; ++b) helpers.emplace_back(band, b);
    band(0);
    for (std::thread& t : helpers) t.join();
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
