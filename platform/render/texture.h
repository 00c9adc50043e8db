#pragma once
// Textures by name: images under content/textures/ and render textures a camera draws into.
// Only the sizes are known here; the renderer reads the pixels when it first needs them.
#include <memory>
#include <string>

#include "platform/core/asset_cache.h"

namespace eng {

class Texture {
public:
    virtual ~Texture() = default;
    std::string name;
    int width = 0, height = 0;

    // One made by code, else <root>/textures/<name>.png, else a render texture described by
    // <root>/textures/<name>.rendertexture.json; nullptr and one warning otherwise.
    static std::shared_ptr<Texture> Load(const std::string& name);
    // Registers (or replaces) a blank texture under the name. Throws std::invalid_argument for
    // an empty name or a size below 1.
    static std::shared_ptr<Texture> Create(const std::string& name, int w, int h);
};

// A texture a camera renders into (its targetTexture), which materials can then show. The
// file form is {"width": 1024, "height": 1024, "depth": 24}; depth (bits of the depth buffer:
// 0, 16, 24 or 32) may be left out.
class RenderTexture : public Texture {
public:
    int depth = 24;

    static constexpr int kMaxSize = kMaxTextureSide;

    // A texture of that name that is a render texture; nullptr and a warning otherwise.
    static std::shared_ptr<RenderTexture> Load(const std::string& name);
    // Registers (or replaces) one under the name. Throws std::invalid_argument for an empty
    // name, a side outside 1..kMaxSize or another depth.
    static std::shared_ptr<RenderTexture> Create(const std::string& name, int w, int h,
                                                 int depth = 24);
};

}  // namespace eng
