/*
 * Draws sprites one quad at a time and copies a camera's rendered picture into an image.
 * drawSprites takes its list already sorted from spritesInDrawOrder and sends each quad's corners
 * as uniforms, so the sprites need no vertex data of their own. readCamera collects the scene,
 * renders the one camera and reads its texture's framebuffer. Both need the GL context to be
 * current.
 */
#include <epoxy/gl.h>

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/sprite_renderer.h"

// Sprites in the transparent pass, and reading a camera's picture back for a bake.
namespace eng {

void SceneRenderer::drawSprites(const RenderView& v) {
    const std::vector<const SpriteRenderer*> sprites = spritesInDrawOrder(*v.camera);
    if (sprites.empty()) return;
    // Built when the first sprite is drawn, so a scene without sprites never loads this shader.
    if (!sprite_) sprite_ = std::make_unique<gpu::Program>("sprite");
    gpu::Program& p = *sprite_;
    p.use();
    p.set("uViewProj", v.viewProj);
    p.set("uTex", 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Sprites are tested against the depth already drawn but write none, so among themselves only
    // the drawing order decides which is on top.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);  // a flip turns the quad's winding round
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(quadVao_);
    for (const SpriteRenderer* s : sprites) {
        Vector3 world[4];
        Vector2 uv[4];
        s->corners(world, uv);
        float c[12], t[8];
        for (int i = 0; i < 4; ++i) {
            c[i * 3] = world[i].x;
            c[i * 3 + 1] = world[i].y;
            c[i * 3 + 2] = world[i].z;
            t[i * 2] = uv[i].x;
            t[i * 2 + 1] = uv[i].y;
        }
        glUniform3fv(p.at("uCorner"), 4, c);
        glUniform2fv(p.at("uUv"), 4, t);
        p.set("uColor", s->color);
        glBindTexture(GL_TEXTURE_2D, textures_.texture(s->sprite));
        glDrawArrays(GL_TRIANGLES, 0, 6);
        ++stats_.drawCalls;
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // The sprite program has replaced the surface program, so the record of the one in use no
    // longer holds; -1 is no program's index.
    boundProgram_ = -1;
}

bool SceneRenderer::readCamera(const Camera& cam, Image8& out) {
    if (!cam.targetTexture) return false;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // Must come before renderCamera, so that the picture shows the scene as it is now and not as
    // last collected.
    collect();
    renderCamera(cam, 0, cam.targetTexture->width, cam.targetTexture->height);
    const int w = cam.targetTexture->width, h = cam.targetTexture->height;
    glBindFramebuffer(GL_FRAMEBUFFER, textures_.frameBuffer(cam.targetTexture));
    std::vector<std::uint8_t> up(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
    // Puts back the caller's framebuffer, since rendering and reading both bind others.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    // GL's rows run bottom up, ours top down.
    out.width = w;
    out.height = h;
    out.rgba.resize(up.size());
    const size_t row = size_t(w) * 4;
    // With three rows, output row 0 comes from GL's row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < h; ++y)
        std::copy_n(up.data() + size_t(h - 1 - y) * row, row, out.rgba.data() + size_t(y) * row);
    return true;
}

}  // namespace eng
