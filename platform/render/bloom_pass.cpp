/*
 * Adds a glow to a finished picture on the GPU. A run copies the picture into a texture, draws its
 * bright parts into a small level and that level into a smaller one, blurs both and adds them back
 * over the same framebuffer. The textures are kept between runs, keyed by picture size and
 * downsample, and stale sets are dropped only when a new one is made. Draws use three vertices and
 * no vertex buffer, so the pass's own vertex array must be bound.
 */
#include "platform/render/bloom_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/render/bloom_effect.h"
#include "platform/render/camera.h"

namespace eng {
namespace {

// A size set nobody drew at for this many runs goes when another is made (a resized
// window, a render texture gone).
constexpr unsigned kKeepRuns = 240;

// Leaves the new texture and framebuffer bound. Clamping keeps samples past one edge from wrapping
// round to the opposite one.
void makeTarget(GLuint& tex, GLuint& fbo, int w, int h, GLenum format) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
}

// The caller binds the program, its uniforms and the source texture first; the viewport is set
// here because the levels differ in size.
void drawInto(GLuint fbo, int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace

BloomPass::BloomPass()
    : down_(std::make_unique<gpu::Program>("bloom_down")),
      blur_(std::make_unique<gpu::Program>("bloom_blur")),
      add_(std::make_unique<gpu::Program>("bloom_add")) {
    glGenVertexArrays(1, &vao_);
}

BloomPass::~BloomPass() {
    for (auto& [key, t] : targets_) release(t);
    glDeleteVertexArrays(1, &vao_);
}

// Deletes the GL objects but leaves the map entry, which the caller erases or lets die with the
// map.
void BloomPass::release(Targets& t) {
    glDeleteFramebuffers(1, &t.copyFbo);
    glDeleteTextures(1, &t.copyTex);
    for (Level& l : t.levels) {
        glDeleteFramebuffers(2, l.fbo);
        glDeleteTextures(2, l.tex);
    }
}

BloomPass::Targets& BloomPass::targets(int width, int height, int downsample) {
    const Key key{width, height, downsample};
    auto it = targets_.find(key);
    if (it == targets_.end()) {
        // The subtraction is unsigned, so the age stays right when the counter wraps. A set last
        // used at run 100 goes at run 341 at the earliest.
        for (auto old = targets_.begin(); old != targets_.end();)
            if (runs_ - old->second.lastUsed > kKeepRuns) {
                release(old->second);
                old = targets_.erase(old);
            } else {
                ++old;
            }
        Targets t;
        // Read back at half size where the blur is smaller still: the blit's filter averages
        // each 2x2 exactly, and the full-size copy is the dearest step on a software driver.
        const int copyDiv = downsample >= 2 ? 2 : 1;
        t.copyW = std::max(width / copyDiv, 1);
        t.copyH = std::max(height / copyDiv, 1);
        makeTarget(t.copyTex, t.copyFbo, t.copyW, t.copyH, GL_RGBA8);
        // For 1920x1080 at downsample 4 the copy is 960x540 and the levels are 480x270 and
        // 240x135. The floor of 1 keeps tiny pictures from asking for an empty texture.
        int div = downsample;
        for (Level& l : t.levels) {
            l.w = std::max(width / div, 1);
            l.h = std::max(height / div, 1);
            // Half floats keep the glow's faint tails from rounding away.
            for (int i = 0; i < 2; ++i) makeTarget(l.tex[i], l.fbo[i], l.w, l.h, GL_RGBA16F);
            div *= 2;
        }
        it = targets_.emplace(key, t).first;
    }
    it->second.lastUsed = runs_;
    return it->second;
}

// Two passes, one texel step across and then one up: the first reads tex[0] into tex[1], the
// second goes back, so the result ends in tex[0], where run() picks it up. blur_ must be in use
// and texture unit 0 active.
void BloomPass::blur(Level& l) {
    const float steps[2][2] = {{1.0f / float(l.w), 0}, {0, 1.0f / float(l.h)}};
    for (int pass = 0; pass < 2; ++pass) {
        glBindTexture(GL_TEXTURE_2D, l.tex[pass]);
        glUniform2f(blur_->at("uStep"), steps[pass][0], steps[pass][1]);
        drawInto(l.fbo[1 - pass], l.w, l.h);
    }
}

void BloomPass::run(const PostEffectTarget& t) {
    static const BloomEffect defaults;
    const BloomEffect* fx = t.camera.gameObject()->GetComponent<BloomEffect>();
    if (!fx) fx = &defaults;
    // A non-finite intensity counts as 0 and ends the run before any GL state is touched.
    const float intensity = std::isfinite(fx->intensity) ? fx->intensity : 0.0f;
    if (intensity <= 0 || t.width < 1 || t.height < 1) return;
    const float threshold =
        std::isfinite(fx->threshold) ? std::clamp(fx->threshold, 0.0f, 1.0f) : 1.0f;
    // targets() divides by this, so it must never be below 1.
    const int downsample = std::clamp(fx->downsample, 1, 16);
    ++runs_;
    Targets& tg = targets(t.width, t.height, downsample);

    const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST),
                    cull = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);

    // The picture is known here only as a framebuffer, so it is blitted into a texture the shaders
    // can sample.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, tg.copyFbo);
    glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, tg.copyW, tg.copyH, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);

    // Bright parts into the first level, that level boxed down into the next.
    down_->use();
    down_->set("uSource", 0);
    // At threshold 0.8 the knee below is 0.5 * 0.2 = 0.1; at 1 it would be 0, so 0.02 is the
    // floor.
    down_->set("uThreshold", threshold);
    // The knee: from the threshold to halfway to white the glow fades in.
    down_->set("uKnee", std::max(0.5f * (1 - threshold), 0.02f));
    GLuint source = tg.copyTex;
    for (int i = 0; i < kLevels; ++i) {
        Level& l = tg.levels[i];
        down_->set("uBright", i == 0 ? 1 : 0);
        // A quarter of a target pixel: for a 480 wide level that is half a texel of its 960 wide
        // source.
        glUniform2f(down_->at("uTap"), 0.25f / float(l.w), 0.25f / float(l.h));
        glBindTexture(GL_TEXTURE_2D, source);
        drawInto(l.fbo[0], l.w, l.h);
        source = l.tex[0];
    }
    blur_->use();
    blur_->set("uSource", 0);
    for (Level& l : tg.levels) blur(l);

    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, t.width, t.height);
    // Additive blending keeps the picture already in the framebuffer and lays the glow on top.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    add_->use();
    add_->set("uNear", 0);
    add_->set("uWide", 1);
    add_->set("uIntensity", intensity);
    glBindTexture(GL_TEXTURE_2D, tg.levels[0].tex[0]);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, tg.levels[1].tex[0]);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glActiveTexture(GL_TEXTURE0);

    // The blend function, depth writes and vertex array end at fixed values; only the three
    // switches read at the start go back to what they were.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!blend) glDisable(GL_BLEND);
    if (depth) glEnable(GL_DEPTH_TEST);
    if (cull) glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

}  // namespace eng
