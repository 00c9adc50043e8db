/*
 * Builds a camera's view for one frame and keeps the table of named post effects that run over its
 * picture.
 */
#include "platform/render/render_view.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/core/log.h"
#include "platform/render/camera.h"

namespace eng {
namespace {

// Built on first use, so registering an effect does not depend on the order in which static
// objects are set up.
std::map<std::string, PostEffect>& postEffects() {
    static std::map<std::string, PostEffect> m;
    return m;
}

}  // namespace

RenderView makeView(const Camera& cam, GLuint fbo, int width, int height) {
    using namespace render_math;
    RenderView v;
    v.camera = &cam;
    v.fbo = fbo;
    v.width = width;
    v.height = height;
    // A height of 0 counts as 1, so a minimised window does not divide by zero.
    const float aspect = float(width) / float(std::max(height, 1));
    const Transform* ct = cam.transform();
    v.eye = ct->position();
    v.view = viewMatrix(v.eye, ct->rotation());
    v.viewProj = projection(cam, aspect) * v.view;
    v.planes = frustumPlanes(v.viewProj);
    return v;
}

void registerPostEffect(const std::string& name, PostEffect effect) {
    postEffects()[name] = std::move(effect);
}

void runPostEffects(const RenderView& v) {
    static std::set<std::string> warned;
    for (const std::string& name : v.camera->postEffects) {
        auto it = postEffects().find(name);
        // An effect registered as null counts as missing, which is how SceneRenderer takes its own
        // effect back.
        if (it == postEffects().end() || !it->second) {
            if (warned.insert(name).second)
                Debug::LogWarning("camera " + v.camera->gameObject()->name + ": no post effect \"" +
                                  name + "\"");
            continue;
        }
        // Bound again for each effect, since the one before may have left another target or
        // viewport.
        glBindFramebuffer(GL_FRAMEBUFFER, v.fbo);
        glViewport(0, 0, v.width, v.height);
        it->second(PostEffectTarget{*v.camera, v.fbo, v.width, v.height});
    }
}

}  // namespace eng
