#pragma once
// A camera's view of the frame: where it draws (the screen or its render texture), its
// matrices and planes, how it clears, and the post effects it runs over its picture.
#include <epoxy/gl.h>

#include <functional>
#include <string>

#include "platform/render/render_math.h"

namespace eng {

class Camera;

struct RenderView {
    const Camera* camera = nullptr;
    GLuint fbo = 0;
    int width = 0, height = 0;
    Matrix4x4 view, viewProj;
    Vector3 eye;
    render_math::Frustum planes;
};

// width x height is the screen's; a camera with a render texture takes the texture's size.
RenderView makeView(const Camera& cam, GLuint fbo, int width, int height);

// A post effect draws over the camera's finished picture, bound as the frame buffer.
struct PostEffectTarget {
    const Camera& camera;
    GLuint fbo;
    int width, height;
};
using PostEffect = std::function<void(const PostEffectTarget&)>;
// Registers (or replaces) an effect that cameras name in postEffects.
void registerPostEffect(const std::string& name, PostEffect effect);
// Runs the camera's effects in order; a name nothing registered is skipped, said once.
void runPostEffects(const RenderView& v);

}  // namespace eng
