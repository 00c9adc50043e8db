/*
 * Runs a frame from the scene's objects to the finished picture, and owns the GL objects this
 * needs. render() first collects draw items, lights, projectors and the sun once for all cameras,
 * then draws the shadow map, then takes each camera in turn through clearing, culling, one
 * instance upload and the passes. What collect() gathers is raw pointers to scene objects, so it
 * is rebuilt every frame. Construction and destruction make GL calls and need the context to be
 * current.
 */
#include "platform/render/scene_renderer.h"

#include <algorithm>
#include <chrono>

#include "platform/render/bloom_effect.h"
#include "platform/render/bloom_pass.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/painter.h"
#include "platform/render/projector.h"
#include "platform/render/render_lists.h"
#include "platform/render/render_settings.h"
#include "platform/render/text_mesh.h"
#include "platform/services/display.h"

namespace eng {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

SceneRenderer::SceneRenderer() {
    makeQuads();
    makeShadowMap();
    // The built-in post effects live as long as the GL they draw with.
    bloom_ = std::make_unique<BloomPass>();
    // The effect holds this, so the destructor replaces it with null before bloom_ goes; a camera
    // that still names it is then skipped.
    registerPostEffect(BloomEffect::kPostEffect,
                       [this](const PostEffectTarget& t) { bloom_->run(t); });
}

void SceneRenderer::makeQuads() {
    depth_ = std::make_unique<gpu::Program>("depth");
    sky_ = std::make_unique<gpu::Program>("sky");
    particles_ = std::make_unique<gpu::Program>("particles");
    glow_ = std::make_unique<gpu::Program>("glow");
    glGenVertexArrays(1, &skyVao_);

    // Two triangles that make a unit square centred on the origin, shared by particles and
    // projector glows.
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
        // Attributes 1 and 2 step once per particle, while the corner in attribute 0 steps once
        // per vertex.
        glVertexAttribDivisor(a, 1);
    }
    glGenVertexArrays(1, &glowVao_);
    glBindVertexArray(glowVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
}

void SceneRenderer::makeShadowMap() {
    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0,
                 GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling returns the result of a depth comparison instead of the depth, so the shader has to
    // read it through a shadow sampler.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // The framebuffer has depth only, so it must be told that there is no colour buffer to draw to
    // or read from.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

SceneRenderer::~SceneRenderer() {
    registerPostEffect(BloomEffect::kPostEffect, nullptr);
    bloom_.reset();
    for (auto& [tm, e] : texts_) releaseText(e);
    glDeleteVertexArrays(1, &glowVao_);
    glDeleteVertexArrays(1, &skyVao_);
    glDeleteVertexArrays(1, &quadVao_);
    glDeleteBuffers(1, &quadVbo_);
    glDeleteBuffers(1, &particleBuffer_);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTex_);
}

// Turns one mesh renderer into draw items, one for each slot and each pass its shader draws in.
// What depends only on the object is filled in once, before the slot loop.
void SceneRenderer::collectRenderer(const MeshRenderer& mr) {
    if (!mr.sharedMesh || mr.sharedMesh->triangles.empty()) return;
    gpu::MeshBuffers& b = meshes_.get(mr.sharedMesh);
    const Matrix4x4& model = mr.transform()->localToWorldMatrix();
    DrawItem it;
    it.renderer = &mr;
    it.buffers = &b;
    it.model = model;
    it.center = model.MultiplyPoint3x4(b.center);
    it.radius = b.radius * render_math::maxScale(model);
    // drawPass turns the front face round for mirrored items; otherwise culling would remove their
    // outer side.
    it.mirrored = render_math::determinant3(model) < 0;
    it.layer = mr.gameObject()->layer;
    auto* label = mr.gameObject()->GetComponent<TextMesh>();
    const bool labelled = label && label->enabled();
    // No slots draws the mesh without a material (magenta), as an empty slot does.
    const size_t slots = std::max<size_t>(mr.sharedMaterials.size(), 1);
    for (size_t slot = 0; slot < slots; ++slot) {
        Material* m = slot < mr.sharedMaterials.size() ? mr.sharedMaterials[slot].get() : nullptr;
        it.material = m;
        it.slot = int(slot);
        // Slots beyond the mesh's parts draw the last part again: 3 slots over 2 parts take parts
        // 0, 1 and 1. With fewer slots than parts, the remaining parts are not drawn.
        it.part = b.parts[std::min(slot, b.parts.size() - 1)];
        it.shader = &surfaces_.find(m ? m->shader : SurfaceShaders::kDefault);
        // Only the first slot shows the label. Painting binds another framebuffer, which does no
        // harm here because no view has been bound yet.
        it.mainTexture = labelled && slot == 0 ? textTexture(*label, m) : 0;
        for (RenderPass pass : it.shader->declared->passes) {
            it.pass = pass;
            drawList_.add(it);
        }
    }
}

void SceneRenderer::collect() {
    drawList_.clear();
    lights_.clear();
    projectors_.clear();
    render_lists::renderers().forEach([&](Renderer* r) {
        if (auto* mr = dynamic_cast<MeshRenderer*>(r)) collectRenderer(*mr);
    });
    // Must follow the renderers, whose collection marks the labels still in use.
    releaseUnseenText();
    Light* firstSun = nullptr;
    render_lists::lights().forEach([&](Light* l) {
        if (l->lightType == LightType::Directional) {
            // Only one directional light is used, the first in the list unless the settings name
            // another. Other lights beyond eight are left out, in list order.
            if (!firstSun) firstSun = l;
        } else if (lights_.size() < 8) {
            lights_.push_back(l);
        }
    });
    render_lists::projectors().forEach([&](const Projector* p) {
        if (p->material) projectors_.push_back(p);
    });
    RenderSettings* rs = RenderSettings::instance.get();
    Light* chosen = rs ? rs->sun.get() : nullptr;
    // A sun that is named but switched off gives way to the first directional light, and sun_ is
    // null when there is neither.
    sun_ = chosen && chosen->isActiveAndEnabled() ? chosen : firstSun;
}

void SceneRenderer::render(GLuint screenFbo, int width, int height) {
    stats_ = {};
    const auto t0 = Clock::now();
    collect();
    stats_.prepareMs += msSince(t0);
    std::vector<Camera*> cams = Camera::allCameras();

    // Shadows follow the first camera that draws to the screen.
    shadowsOn_ = false;
    QualityLevel q = QualitySettings::current();
    for (Camera* c : cams)
        if (!c->targetTexture) {
            // Only the first camera without a target texture is considered; the loop ends there
            // even if no shadows are drawn.
            if (sun_ && sun_->shadows && q.shadows && q.shadowDistance > 0) renderShadows(*c);
            break;
        }

    bool screenDrawn = false;
    for (Camera* c : cams) {
        renderCamera(*c, screenFbo, width, height);
        screenDrawn = screenDrawn || !c->targetTexture;
    }
    // With no camera drawing to the screen, it is cleared to black so that an old picture does not
    // stay.
    if (!screenDrawn) {
        glBindFramebuffer(GL_FRAMEBUFFER, screenFbo);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // frames_ moves on only now, so all labels collected in this frame carry the same stamp.
    // Unused meshes and textures are swept every 120 frames.
    if (++frames_ % 120 == 0) {
        meshes_.sweep();
        textures_.sweep();
    }
}

void SceneRenderer::clearView(const RenderView& v) {
    glBindFramebuffer(GL_FRAMEBUFFER, v.fbo);
    glViewport(0, 0, v.width, v.height);
    // glClear obeys the write masks, so both are opened first.
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // The stencil goes with the depth: the outline pass marks a view's objects afresh.
    constexpr GLbitfield kDepth = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    switch (v.camera->clearFlags) {
        case CameraClearFlags::Skybox:
            // The colour is not cleared here, as the sky is painted over it.
            glClear(kDepth);
            drawSky(render_math::inverse(v.viewProj), Color::white());
            break;
        case CameraClearFlags::SolidColor: {
            Color b = v.camera->backgroundColor;
            glClearColor(b.r, b.g, b.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | kDepth);
            break;
        }
        case CameraClearFlags::Depth:
            glClear(kDepth);
            break;
        // Keeps colour, depth and stencil as the camera before left them.
        case CameraClearFlags::Nothing:
            break;
    }
}

void SceneRenderer::renderCamera(const Camera& cam, GLuint screenFbo, int width, int height) {
    const RenderView v = cam.targetTexture
                             ? makeView(cam, textures_.frameBuffer(cam.targetTexture),
                                        cam.targetTexture->width, cam.targetTexture->height)
                             : makeView(cam, screenFbo, width, height);
    clearView(v);

    const auto t0 = Clock::now();
    // Culls the shared list against this view and fills viewDraws_, which the next camera
    // overwrites.
    drawList_.prepare(cam, v.planes, v.eye, viewDraws_);
    stats_.prepareMs += msSince(t0);
    stats_.drawn += viewDraws_.drawn;
    stats_.culled += viewDraws_.culled;

    uploadInstances(viewDraws_.instances);
    // Forgets the last view's program, whose matrices and eye position would otherwise be used for
    // this one.
    boundProgram_ = -1;
    for (RenderPass pass : kPassOrder) drawPass(pass, v, viewDraws_);
    glBindVertexArray(0);
}

}  // namespace eng
