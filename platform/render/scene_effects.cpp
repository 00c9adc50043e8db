/*
 * Draws what is not a mesh surface, and paints label text into textures that mesh surfaces then
 * show. textTexture runs while renderers are collected, before a view is bound, and
 * releaseUnseenText follows it to drop the labels that were not asked for in this frame. The sky
 * is drawn while a view is cleared; projectors and particles come at the end of its transparent
 * pass. These draws bring their own programs into use and turn depth writes back on when they
 * finish, so that later passes and clears work.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/light.h"
#include "platform/render/painter.h"
#include "platform/render/particle_system.h"
#include "platform/render/projector.h"
#include "platform/render/render_lists.h"
#include "platform/render/render_settings.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/text_mesh.h"

// The sky, projectors' glow, particles and text labels' pictures.
namespace eng {
namespace {

// A small, stable hash: a particle keeps its direction for as long as it lives.
float hash01(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    // The low 24 bits divided by 2^24 give a value from 0 up to but not including 1, and a float
    // holds each of them exactly.
    return float(x & 0xffffff) / float(0x1000000);
}

}  // namespace

void SceneRenderer::drawSky(const Matrix4x4& invViewProj, Color tint) {
    RenderSettings* rs = RenderSettings::instance.get();
    Vector3 horizon{0.72f, 0.82f, 0.92f};
    if (rs && rs->fog) horizon = Vector3{rs->fogColor.r, rs->fogColor.g, rs->fogColor.b};
    // The sky neither tests nor writes depth, so everything drawn later can cover it. The depth
    // test is left off here; drawPass sets it for its batches.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    sky_->use();
    sky_->set("uInvViewProj", invViewProj);
    sky_->set("uHasSun", sun_ ? 1 : 0);
    if (sun_) sky_->set("uSunDir", sun_->transform()->forward());
    sky_->set("uHorizon", horizon);
    sky_->set("uTint", tint);
    glBindVertexArray(skyVao_);
    // Three vertices without a vertex buffer: skyVao_ has no attributes, so the vertex shader has
    // to make the positions itself.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
}

void SceneRenderer::drawProjectors(const Matrix4x4& viewProj) {
    if (projectors_.empty()) return;
    glEnable(GL_BLEND);
    // Light is added to what is already there, so overlapping glows get brighter and their order
    // does not matter.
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
        // The glow is a flat quad at the far end of the projector's reach, not a projection onto
        // the geometry. With orthographicSize 2 and aspectRatio 1.5, the U axis has length 3 and
        // the V axis length 2.
        glow_->set("uCenter", t->position() + t->forward() * std::max(p->farClipPlane, 0.0f));
        glow_->set("uAxisU", t->right() * (half * std::max(p->aspectRatio, 0.0f)));
        glow_->set("uAxisV", t->up() * half);
        // collect() leaves out projectors without a material, so the pointer is not null here.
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
    // Zeroed ids make a second release harmless and tell textTexture to build the target again.
    e.fbo = e.texture = 0;
}

// Labels no longer drawn give their pictures back.
void SceneRenderer::releaseUnseenText() {
    for (auto it = texts_.begin(); it != texts_.end();) {
        // textTexture stamps an entry with frames_, which moves on only at the end of render().
        // This has to run after the renderers are collected, or labels still in use would be
        // dropped.
        if (it->second.seen != frames_) {
            releaseText(it->second);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns a picture of the label's text over the material's main texture, or 0 when text cannot be
// painted, in which case bindMaterial uses the plain texture. The painter is tried once; after a
// failure it is not tried again.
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
    // The picture is painted again only if something that goes into it has changed. The
    // background's texture id is part of that, so a new main texture also repaints the label.
    if (e.fbo && e.width == w && e.height == h && e.text == label.text && e.color == label.color &&
        e.size == label.fontSize && e.background == background)
        return e.texture;
    if (!e.fbo || e.width != w || e.height != h) {
        releaseText(e);
        glGenTextures(1, &e.texture);
        glBindTexture(GL_TEXTURE_2D, e.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // There is only one mip level, and the default minifying filter would treat the texture as
        // incomplete.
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

// Positions are worked out afresh from each particle's age, with nothing carried between frames.
// All systems share one upload of eight floats per particle (position and size, then colour), and
// runs holds each system's first particle and count.
void SceneRenderer::drawParticles(const Matrix4x4& view, const Matrix4x4& viewProj) {
    std::vector<float> data;
    std::vector<std::pair<size_t, size_t>> runs;
    render_lists::particleSystems().forEach([&](const ParticleSystem* ps) {
        if (ps->particleCount() == 0) return;
        const Transform* t = ps->transform();
        const Vector3 origin = t->position(), fwd = t->forward(), right = t->right(), up = t->up();
        const auto& ages = ps->particleAges();
        const float now = Time::time();
        const float life = std::max(ps->startLifetime, 1e-3f);
        size_t sameRun = 0;
        for (size_t i = 0; i < ages.size(); ++i) {
            // Numbers particles born together so that they get different seeds: ages 0.5, 0.5,
            // 0.5, 0.2 give 0, 1, 2, 0. This counts on equal ages standing next to each other.
            sameRun = i > 0 && ages[i] == ages[i - 1] ? sameRun + 1 : 0;
            const auto birth = std::uint32_t(std::lround((now - ages[i]) * 1000.0f));
            const std::uint32_t seed = birth * 2654435761U + std::uint32_t(sameRun) * 40503U +
                                       std::uint32_t(reinterpret_cast<std::uintptr_t>(ps));
            // The square root spreads the directions evenly over the cone's disc; without it they
            // would crowd towards the middle, since area grows with the square of the radius.
            const float a = hash01(seed) * 2 * Mathf::PI, r = std::sqrt(hash01(seed ^ 0x9e37U));
            const float cone = std::tan(25 * Mathf::Deg2Rad);
            Vector3 dir =
                (fwd + (right * std::cos(a) + up * std::sin(a)) * (r * cone)).normalized();
            Vector3 p = origin + dir * (ps->startSpeed * ages[i]);
            // Alpha fades in a straight line over the lifetime: at age 0.5 of 2 seconds, 1 - 0.25
            // leaves 0.75 of the start colour's alpha.
            Color c = ps->startColor;
            data.insert(data.end(), {p.x, p.y, p.z, ps->startSize, c.r, c.g, c.b,
                                     c.a * Mathf::Clamp01(1 - ages[i] / life)});
        }
        // The particles are already in data, so their count is taken off again: 40 stored after a
        // system of 10 means it starts at 30.
        runs.push_back({data.size() / 8 - ages.size(), ages.size()});
        stats_.particles += int(ages.size());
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
        // The pointers move to the run's first particle, as in drawInstances. For first = 30,
        // attribute 1 starts at float 240 and attribute 2 at float 244.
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
