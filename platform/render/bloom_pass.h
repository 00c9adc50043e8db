#pragma once
// The "Bloom" post effect (render_view.h): the bright parts of a camera's finished picture,
// blurred at 1/downsample of its size and at half that again, added back over it scaled by
// the intensity. The settings are the BloomEffect's on the camera's object (its defaults when
// a scene names the effect without the component). Needs a current OpenGL 3.3 context; the
// scene renderer makes one at set-up and registers it.
#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <tuple>

#include "platform/render/gpu.h"
#include "platform/render/render_view.h"

namespace eng {

class BloomPass {
public:
    BloomPass();
    ~BloomPass();
    BloomPass(const BloomPass&) = delete;
    BloomPass& operator=(const BloomPass&) = delete;

    void run(const PostEffectTarget& t);
    // The sets of textures held, one per picture size and downsample in use.
    size_t targetSets() const { return targets_.size(); }

private:
    static constexpr int kLevels = 2;
    // A level's picture and the one its blur passes through.
    struct Level {
        GLuint tex[2] = {0, 0}, fbo[2] = {0, 0};
        int w = 0, h = 0;
    };
    struct Targets {
        GLuint copyTex = 0, copyFbo = 0;  // the camera's picture, read back to sample
        int copyW = 0, copyH = 0;
        Level levels[kLevels];
        unsigned lastUsed = 0;
    };
    using Key = std::tuple<int, int, int>;  // width, height, downsample
    Targets& targets(int width, int height, int downsample);
    static void release(Targets& t);
    void blur(Level& l);

    std::unique_ptr<gpu::Program> down_, blur_, add_;
    GLuint vao_ = 0;
    std::map<Key, Targets> targets_;
    unsigned runs_ = 0;
};

}  // namespace eng
