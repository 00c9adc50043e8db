#pragma once
// Draws the scene's state with OpenGL: every enabled camera by depth into the screen or its
// render texture; the mesh renderers it sees, batched one draw call per mesh and material;
// the sun's shadow map, ambient light, fog and the sky; particle systems as camera-facing
// quads. It only reads the scene: nothing here changes a component. It also notes the
// navigation markers that show, for the UI pass over the picture. Projectors add their glow
// where they point; a text label draws its text onto its renderer's texture.
#include <epoxy/gl.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/gpu.h"

namespace eng {

class Camera;
class Light;
class Material;
class NavigationOverlay;
class Painter;
class Projector;
class TextMesh;

struct RenderStats {
    int drawCalls = 0;
    int drawn = 0;   // mesh renderers drawn (all cameras)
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
    // The overlays whose marker shows, as found by the last render.
    const std::vector<const NavigationOverlay*>& markers() const { return markers_; }
    gpu::TextureCache& textures() { return textures_; }

private:
    struct Item;
    struct Batch;
    struct TextEntry;
    void collect();
    void renderShadows(const Camera& cam, int width, int height);
    void renderCamera(Camera& cam, GLuint fbo, int width, int height);
    void drawSky(const Matrix4x4& invViewProj, Color tint);
    void drawParticles(const Matrix4x4& view, const Matrix4x4& viewProj);
    void drawProjectors(const Matrix4x4& viewProj);
    // The label's picture, drawn again when its text, colour or background changed; 0 when
    // there is no font to draw with.
    GLuint textTexture(const TextMesh& label, Material* m);
    static void releaseText(TextEntry& e);
    void setLighting(gpu::Program& p, Vector3 cameraPos);

    gpu::MeshCache meshes_;
    gpu::TextureCache textures_;
    std::unique_ptr<gpu::Program> lit_, depth_, sky_, particles_, glow_;
    GLuint skyVao_ = 0, quadVao_ = 0, quadVbo_ = 0, particleBuffer_ = 0, glowVao_ = 0;
    std::unique_ptr<Painter> textPainter_;
    bool textFailed_ = false;
    std::unordered_map<const TextMesh*, TextEntry> texts_;
    std::vector<const Projector*> projectors_;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 2048;
    bool shadowsOn_ = false;
    Matrix4x4 lightViewProj_;
    std::vector<Item> items_;
    std::vector<float> instanceData_;
    Light* sun_ = nullptr;
    std::vector<Light*> lights_;
    std::vector<const NavigationOverlay*> markers_;
    RenderStats stats_;
    unsigned frames_ = 0;
};

// Matrices the renderer uses, kept here so the tests can check a projection against a pixel.
namespace render_math {
// World to camera, with the camera's forward (+z) turned to OpenGL's -z.
Matrix4x4 viewMatrix(Vector3 position, Quaternion rotation);
Matrix4x4 perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
Matrix4x4 orthographic(float halfHeight, float aspect, float nearZ, float farZ);
Matrix4x4 projection(const Camera& cam, float aspect);
Matrix4x4 inverse(const Matrix4x4& m);
}  // namespace render_math

}  // namespace eng
