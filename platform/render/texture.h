#pragma once
// Textures by name: images under content/textures/ and render textures a camera draws into.
// Only the sizes are known here; the renderer reads the pixels when it first needs them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/asset_cache.h"
#include "platform/render/png_image.h"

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
    // Registers (or replaces) a texture holding these pixels (a bake, a livery read from a
    // file). Throws std::invalid_argument for an empty name or an image without pixels.
    static std::shared_ptr<Texture> FromImage(const std::string& name, Image8 image);

    // Pixels held in memory: set by FromImage or setPixels; empty for one read from a file.
    const Image8& pixels() const { return pixels_; }
    bool hasPixels() const { return !pixels_.rgba.empty(); }
    // Replaces the held pixels (and the size); the GPU copy follows by revision().
    void setPixels(Image8 image);
    unsigned revision() const { return revision_; }
    // What a sampler sees, on the CPU: the held pixels, else the file's (read once), else
    // one white pixel as the GPU shows a blank texture. A render texture reads as blank.
    const Image8& cpuImage() const;

private:
    Image8 pixels_;
    unsigned revision_ = 0;
    mutable Image8 fileImage_;
    mutable bool fileRead_ = false;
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
