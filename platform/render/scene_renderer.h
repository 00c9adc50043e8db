#pragma once
// Draws the scene's state with OpenGL: every enabled camera by depth into the screen or its
// render texture, each its own view (render_view.h) over the layers it draws; the mesh
// renderers, lights, projectors and particle systems that are enabled (render_lists.h), drawn
// pass by pass (render_pass.h) from the draw list (draw_list.h) with the shaders their
// materials name (surface_shaders.h); the sun's shadow map, ambient light, fog and the sky.
// It only reads the scene: nothing here changes a component. Projectors add their glow where
// they point; a text label draws its text onto its renderer's texture.
//
// The work is split by concern: views and the frame here, the draw list in draw_list.cpp,
// passes and materials in render_passes.cpp, the shadow map in shadows.cpp, the sky,
// projectors, particles and text labels in scene_effects.cpp.
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/render/gpu.h"
#include "platform/render/png_image.h"
#include "platform/render/render_math.h"
#include "platform/render/render_view.h"
#include "platform/render/surface_shaders.h"

namespace eng {

class BloomPass;
class Camera;
class Light;
class Material;
class MeshRenderer;
class Painter;
class Projector;
class TextMesh;

struct RenderStats {
    int drawCalls = 0;
    int drawn = 0;   // draw items drawn (all cameras): one per renderer and material slot
    int culled = 0;  // outside a camera's view
    int particles = 0;
    // CPU time spent choosing what to draw (collecting, culling, batching), milliseconds.
    double prepareMs = 0;
};

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws the frame; cameras without a target texture draw into screenFbo, width x height.
    void render(GLuint screenFbo, int width, int height);
    const RenderStats& stats() const { return stats_; }
    // What the last frame collected to draw, before any camera's culling.
    const DrawList& drawList() const { return drawList_; }
    gpu::TextureCache& textures() { return textures_; }
    // Draws the camera into its render texture now and reads the pixels back (rows top to
    // bottom); false for a camera that draws to the screen.
    bool readCamera(const Camera& cam, Image8& out);

private:
    // A text label's picture: its renderer's main texture with the text over it.
    struct TextEntry {
        GLuint fbo = 0, texture = 0;
        int width = 0, height = 0;
        std::string text;
        Color color;
        float size = 0;
        GLuint background = 0;
        unsigned seen = 0;
    };
    void makeQuads();
    void makeShadowMap();
    void collect();
    void collectRenderer(const MeshRenderer& mr);
    void renderShadows(const Camera& cam);
    void renderCamera(const Camera& cam, GLuint screenFbo, int width, int height);
    void clearView(const RenderView& v);
    void drawPass(RenderPass pass, const RenderView& v, const ViewDraws& draws);
    void useSurface(int program, const RenderView& v);
    void bindMaterial(gpu::Program& p, const SurfaceShaders::Program& sp, const DrawItem& it);
    void drawInstances(const DrawBatch& b);
    void uploadInstances(const std::vector<float>& instances);
    void drawSky(const Matrix4x4& invViewProj, Color tint);
    void drawParticles(const Matrix4x4& view, const Matrix4x4& viewProj);
    void drawProjectors(const Matrix4x4& viewProj);
    void drawSprites(const RenderView& v);
    // The label's picture, drawn again when its text, colour or background changed; 0 when
    // there is no font to draw with.
    GLuint textTexture(const TextMesh& label, Material* m);
    static void releaseText(TextEntry& e);
    void releaseUnseenText();
    void setLighting(gpu::Program& p, Vector3 cameraPos);

    gpu::MeshCache meshes_;
    gpu::TextureCache textures_;
    SurfaceShaders surfaces_;
    std::unique_ptr<gpu::Program> depth_, sky_, particles_, glow_, sprite_;
    std::unique_ptr<BloomPass> bloom_;
    GLuint skyVao_ = 0, quadVao_ = 0, quadVbo_ = 0, particleBuffer_ = 0, glowVao_ = 0;
    std::unique_ptr<Painter> textPainter_;
    bool textFailed_ = false;
    std::unordered_map<const TextMesh*, TextEntry> texts_;
    std::vector<const Projector*> projectors_;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 2048;
    bool shadowsOn_ = false;
    Matrix4x4 lightViewProj_;
    DrawList drawList_;
    ViewDraws viewDraws_;
    int boundProgram_ = -1;  // the surface program in use within a view
    Light* sun_ = nullptr;
    std::vector<Light*> lights_;
    RenderStats stats_;
    unsigned frames_ = 0;
};

}  // namespace eng
