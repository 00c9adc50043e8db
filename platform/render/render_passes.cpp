/*
 * Draws one camera view pass by pass, giving each batch its surface program, its material's
 * uniforms and textures, its depth test and stencil use, and then one instanced draw. drawPass
 * leads and takes a batch through useSurface, bindMaterial, applyStencil and drawInstances in that
 * order, while the post pass goes straight to runPostEffects. The view's instance data has to be
 * uploaded before its first pass. boundProgram_ names the program whose per-view uniforms are
 * already set, so it must be -1 when a view starts and after other programs have been used.
 */
#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/scene_renderer.h"

// The passes of a view, in kPassOrder, and the surface programs' uniforms.
namespace eng {

// Fills the light uniforms of the program in use: glUniform4fv writes to the current program, so
// p.use() has to come first, as it does in useSurface. Without a sun its colour is zero, and the
// direction is just a valid unit vector.
void SceneRenderer::setLighting(gpu::Program& p, Vector3 cameraPos) {
    RenderSettings* rs = RenderSettings::instance.get();
    // The fallback is the same colour a fresh RenderSettings starts with.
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
    // With no settings fog is 0, and the fog colour and density keep whatever the program last
    // held.
    p.set("uFog", rs && rs->fog ? 1 : 0);
    if (rs) {
        p.set("uFogColor", Vector3{rs->fogColor.r, rs->fogColor.g, rs->fogColor.b});
        p.set("uFogDensity", rs->fogDensity);
    }
    // Room for eight lights of four floats each. collect() stops at eight; a higher cap there
    // would write past these arrays.
    float pos[32] = {}, col[32] = {};
    int n = 0;
    for (Light* l : lights_) {
        Vector3 lp = l->transform()->position();
        // Light n fills floats n * 4 to n * 4 + 3, so the third light (n = 2) starts at 8. The
        // range rides in the fourth float, raised to at least 0.01 so that it is never zero or
        // negative.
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

// Replaces the whole buffer with the view's instances, 16 floats (one matrix) each. renderCamera
// calls it once before the passes, and the offsets in drawInstances count from its start.
void SceneRenderer::uploadInstances(const std::vector<float>& instances) {
    glBindBuffer(GL_ARRAY_BUFFER, meshes_.instanceBuffer());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(float)), instances.data(),
                 GL_STREAM_DRAW);
}

// Every instance of the view sits in one upload; each batch points at its part.
void SceneRenderer::drawInstances(const DrawBatch& b) {
    const gpu::MeshBuffers* mb = b.item->buffers;
    glBindVertexArray(mb->vao);
    glBindBuffer(GL_ARRAY_BUFFER, meshes_.instanceBuffer());
    // The matrix takes attributes 3 to 6, four floats each, and the pointers are moved to the
    // batch's first instance because the draw call has no base instance. With firstInstance 2,
    // attribute 4 (c = 1) starts at float 2 * 16 + 4 = 36, byte 144. The pointers refer to the
    // buffer bound at this moment, hence the bind above.
    for (int c = 0; c < 4; ++c)
        glVertexAttribPointer(
            GLuint(3 + c), 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
            reinterpret_cast<void*>((b.firstInstance * 16 + size_t(c) * 4) * sizeof(float)));
    // part.first counts indices while GL wants bytes, so a part starting at index 6 begins at byte
    // 24.
    glDrawElementsInstanced(GL_TRIANGLES, b.item->part.count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(size_t(b.item->part.first) * sizeof(GLuint)),
                            GLsizei(b.count));
    ++stats_.drawCalls;
}

// Sets what stays the same for a whole view, and only when the program changes. A batch that
// shares the last program skips all of it and costs just its material.
void SceneRenderer::useSurface(int program, const RenderView& v) {
    if (program == boundProgram_) return;
    boundProgram_ = program;
    gpu::Program& p = *surfaces_.programs()[size_t(program)].gl;
    p.use();
    p.set("uViewProj", v.viewProj);
    p.set("uLightViewProj", lightViewProj_);
    setLighting(p, v.eye);
    p.set("uMainTex", 0);
    p.set("uShadowMap", 1);
    p.set("uDetail", 2);
    p.set("uDecal", 3);
    p.set("uViewportSize", Vector2{float(v.width), float(v.height)});
    // The shadow map stays on unit 1 for the view. Unit 0 is made active again because
    // bindMaterial binds the main texture to whichever unit is active.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE0);
}

void SceneRenderer::bindMaterial(gpu::Program& p, const SurfaceShaders::Program& sp,
                                 const DrawItem& it) {
    const Material* m = it.material;
    // Binds an optional texture to its own unit and tells the shader whether it is there. When it
    // is missing, the unit keeps the texture of an earlier item, so the flag must be written as 0
    // each time.
    auto bindLayer = [&](const char* property, const char* flag, GLenum unit) {
        auto layer = m ? m->GetTexture(property) : nullptr;
        p.set(flag, layer ? 1 : 0);
        if (!layer) return;
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, textures_.texture(layer));
        glActiveTexture(GL_TEXTURE0);
    };
    // Magenta makes a slot without a material easy to see.
    p.set("uColor", m ? m->color() : Color{1, 0, 1, 1});
    Color e = m ? m->GetColor("_EmissionColor", Color::black()) : Color::black();
    p.set("uEmission", Vector3{e.r, e.g, e.b});
    p.set("uGloss", m ? Mathf::Clamp01(m->GetFloat("_Glossiness", 0.5f)) : 0.5f);
    p.set("uMetal", m ? Mathf::Clamp01(m->GetFloat("_Metallic", 0)) : 0.0f);
    // The outline's own: a colour and a width in pixels.
    p.set("uOutlineColor", m ? m->GetColor("_OutlineColor", Color::white()) : Color::white());
    p.set("uOutlineWidth", m ? std::max(m->GetFloat("_OutlineWidth", 0), 0.0f) : 0.0f);
    // Shaders can share one program, so every flag the program knows is written, 0 as well as 1.
    // Otherwise an item would inherit the flags of the one drawn before it.
    const auto& own = it.shader->declared->flags;
    for (const std::string& f : sp.flags)
        p.set(f.c_str(), std::find(own.begin(), own.end(), f) != own.end() ? 1 : 0);
    p.set("uShadows", shadowsOn_ && it.renderer->receiveShadows ? 1 : 0);
    bindLayer("_DetailAlbedoMap", "uHasDetail", GL_TEXTURE2);
    bindLayer("_DecalsLayer", "uHasDecal", GL_TEXTURE3);
    // A label's painted picture takes the place of the material's main texture; mainTexture is 0
    // for everything else. This relies on unit 0 being active.
    glBindTexture(GL_TEXTURE_2D, it.mainTexture
                                     ? it.mainTexture
                                     : textures_.texture(m ? m->mainTexture() : nullptr));
}

namespace {

// How each pass blends and writes depth. The outline writes none: its mask and fill leave the
// scene's depth as the surfaces made it.
struct PassState {
    bool blend, depthTest, depthWrite, cullBack;
};

PassState stateOf(RenderPass pass) {
    switch (pass) {
        case RenderPass::Opaque:
            return {false, true, true, true};
        case RenderPass::Transparent:
            return {true, true, false, true};
        case RenderPass::Outline:
            return {true, true, false, true};
        case RenderPass::Overlay:
            return {true, false, false, false};
        case RenderPass::PostEffects:
            // drawPass returns before it asks for this pass's state, so the all-off answer below
            // does not reach it.
            break;
    }
    return {false, false, false, false};
}

// A material's "_ZTest" picks its depth test; without one it is less or equal. A number
// outside the comparisons is said once per material and drawn with the default.
GLenum materialDepthTest(const Material* m) {
    if (!m || !m->HasFloat("_ZTest")) return GL_LEQUAL;
    const float z = m->GetFloat("_ZTest");
    if (auto test = gpu::depthTestOf(z)) return *test;
    // Keyed by name and value: the same material warns again if it changes to another bad number,
    // while two materials with the same name and number share one warning.
    static std::set<std::pair<std::string, float>> warned;
    if (warned.insert({m->name, z}).second)
        Debug::LogWarning(fmt::format(
            "material \"{}\": _ZTest {} is no depth comparison (1 never ... 4 less or equal, 5 "
            "greater ... 8 always); it draws with less or equal",
            m->name, z));
    return GL_LEQUAL;
}

// Marks write 1 and no colour; the unmarked draw where no mark is.
void applyStencil(StencilUse use) {
    switch (use) {
        case StencilUse::None:
            glDisable(GL_STENCIL_TEST);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            return;
        case StencilUse::Mark:
            glEnable(GL_STENCIL_TEST);
            glStencilMask(0xFF);
            glStencilFunc(GL_ALWAYS, 1, 0xFF);
            // The mark is written only where the fragment also passes the depth test, so parts
            // hidden behind other surfaces stay unmarked.
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            return;
        case StencilUse::Unmarked:
            glEnable(GL_STENCIL_TEST);
            // This draw reads the marks and must not change them. The zero mask would also keep
            // glClear from clearing the stencil, which is why drawPass puts 0xFF back after its
            // batches.
            glStencilMask(0);
            glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            return;
    }
}

}  // namespace

// Sets the pass's fixed state once, then draws the batches in the order the list gives them. An
// empty pass changes no state, but the transparent pass still draws its projectors, particles and
// sprites.
void SceneRenderer::drawPass(RenderPass pass, const RenderView& v, const ViewDraws& draws) {
    if (pass == RenderPass::PostEffects) {
        runPostEffects(v);
        return;
    }
    const std::vector<DrawBatch>& batches = draws.pass(pass);
    const PassState s = stateOf(pass);
    if (!batches.empty()) {
        if (s.depthTest) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        if (s.cullBack) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
        if (s.blend) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
        for (const DrawBatch& b : batches) {
            const int program = b.item->shader->program;
            useSurface(program, v);
            SurfaceShaders::Program& sp = surfaces_.programs()[size_t(program)];
            // Our view turns z around, so faces whose normal points at the eye wind clockwise.
            glFrontFace(b.item->mirrored ? GL_CCW : GL_CW);
            bindMaterial(*sp.gl, sp, *b.item);
            // Set for each batch, since the previous material may have chosen another comparison.
            // The overlay skips it because its depth test is off.
            if (s.depthTest) glDepthFunc(materialDepthTest(b.item->material));
            applyStencil(b.item->shader->declared->stencil);
            drawInstances(b);
        }
        // Puts colour writes, stencil mask and depth writes back: a mask left closed would hold
        // back later draws and the next view's clear, as glClear obeys these masks.
        applyStencil(StencilUse::None);
        glStencilMask(0xFF);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
    }
    if (pass == RenderPass::Transparent) {
        // The glow and the particles blend over what the surfaces left.
        glDisable(GL_CULL_FACE);
        drawProjectors(v.viewProj);
        drawParticles(v.view, v.viewProj);
        drawSprites(v);
        // The draws above bring programs of their own into use, so the remembered one no longer
        // holds and the outline pass must call use() again.
        boundProgram_ = -1;
    }
}

}  // namespace eng
