/*
 * Resolves texture names to shared objects through one asset cache and manages the pixels a
 * texture may hold on the CPU. Loading from a file takes only the size, from a PNG or from a JSON
 * description of a render texture. Textures made by code are checked first, then filled in and put
 * in the same cache. Pixels arrive either through setPixels, which raises the revision, or from
 * the PNG when cpuImage first needs them.
 */
#include "platform/render/texture.h"

#include <fmt/format.h>

#include <stdexcept>

#include "platform/core/asset_cache.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/render/asset_file.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

// Built on the first call, so code that runs during static initialisation elsewhere still gets a
// constructed cache.
AssetCache<Texture>& textures() {
    static AssetCache<Texture> c("texture", "textures");
    return c;
}

bool validDepth(int d) { return d == 0 || d == 16 || d == 24 || d == 32; }

std::shared_ptr<Texture> readImage(const fs::path& path, std::string& why) {
    auto t = std::make_shared<Texture>();
    if (!readPngSize(path, t->width, t->height, why)) return nullptr;
    return t;
}

std::shared_ptr<Texture> readRenderTexture(const fs::path& path, std::string& why) {
    auto doc = render_file::readObject(path, why);
    if (!doc || !render_file::onlyKeys(*doc, {"width", "height", "depth"}, why)) return nullptr;
    auto rt = std::make_shared<RenderTexture>();
    // Each Side refers straight into rt, so the loop below fills the texture itself, and a depth
    // left out keeps the member's default of 24.
    struct Side {
        const char* key;
        int& value;
        bool required;
    };
    for (Side s : {Side{"width", rt->width, true}, Side{"height", rt->height, true},
                   Side{"depth", rt->depth, false}}) {
        if (!doc->contains(s.key)) {
            if (!s.required) continue;
            why = fmt::format("needs \"{}\"", s.key);
            return nullptr;
        }
        const auto& v = (*doc)[s.key];
        if (!v.is_number_integer()) {
            why = fmt::format("\"{}\" must be a whole number", s.key);
            return nullptr;
        }
        // Read as 64 bits and checked before narrowing: 4294967297 would otherwise become 1 and
        // pass the size check below.
        auto n = v.get<long long>();
        if (n < INT32_MIN || n > INT32_MAX) {
            why = fmt::format("\"{}\" is out of range", s.key);
            return nullptr;
        }
        s.value = int(n);
    }
    if (rt->width < 1 || rt->height < 1 || rt->width > RenderTexture::kMaxSize ||
        rt->height > RenderTexture::kMaxSize) {
        why = fmt::format("size {}x{} is outside 1..{}", rt->width, rt->height,
                          RenderTexture::kMaxSize);
        return nullptr;
    }
    if (!validDepth(rt->depth)) {
        why = fmt::format("depth {} is not 0, 16, 24 or 32", rt->depth);
        return nullptr;
    }
    return rt;
}

void checkName(const std::string& name, const char* what) {
    if (name.empty()) throw std::invalid_argument(fmt::format("a {} needs a name", what));
}

}  // namespace

std::shared_ptr<Texture> Texture::Load(const std::string& name) {
    return textures().load(name, {{".png", readImage}, {".rendertexture.json", readRenderTexture}});
}

std::shared_ptr<Texture> Texture::Create(const std::string& name, int w, int h) {
    checkName(name, "texture");
    if (w < 1 || h < 1)
        throw std::invalid_argument(fmt::format("texture \"{}\": size {}x{}", name, w, h));
    auto t = std::make_shared<Texture>();
    t->name = name;
    t->width = w;
    t->height = h;
    textures().put(name, t);
    return t;
}

std::shared_ptr<Texture> Texture::FromImage(const std::string& name, Image8 image) {
    checkName(name, "texture");
    // The sides are widened before multiplying, so a large picture cannot overflow int. A 2 x 2
    // image must bring exactly 16 bytes.
    if (image.width < 1 || image.height < 1 ||
        image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
        throw std::invalid_argument(fmt::format("texture \"{}\": no pixels", name));
    auto t = std::make_shared<Texture>();
    t->name = name;
    t->setPixels(std::move(image));
    textures().put(name, t);
    return t;
}

// An image without bytes is accepted here: hasPixels turns false and cpuImage goes back to the
// file or to white.
void Texture::setPixels(Image8 image) {
    width = image.width;
    height = image.height;
    pixels_ = std::move(image);
    ++revision_;
}

const Image8& Texture::cpuImage() const {
    if (hasPixels()) return pixels_;
    if (!fileRead_) {
        fileRead_ = true;
        std::string why;
        const fs::path file = fs::path(Assets::root()) / "textures" / (name + ".png");
        std::error_code ec;
        // A blank or render texture has no picture to read, so it turns white silently; only an
        // existing PNG that fails to decode is warned about.
        const bool isFile = !name.empty() && !dynamic_cast<const RenderTexture*>(this) &&
                            fs::is_regular_file(file, ec);
        if (!isFile || !readPng(file.string(), fileImage_, why)) {
            if (isFile)
                Debug::LogWarning(fmt::format("texture {}: {}; sampled white", file.string(), why));
            fileImage_ = {1, 1, {255, 255, 255, 255}};
        }
    }
    return fileImage_;
}

std::shared_ptr<RenderTexture> RenderTexture::Load(const std::string& name) {
    auto t = Texture::Load(name);
    // Texture::Load has already warned in this case; the warning below is for a texture of the
    // wrong kind.
    if (!t) return nullptr;
    auto rt = std::dynamic_pointer_cast<RenderTexture>(t);
    if (!rt) Debug::LogWarning(fmt::format("texture \"{}\" is not a render texture", name));
    return rt;
}

std::shared_ptr<RenderTexture> RenderTexture::Create(const std::string& name, int w, int h,
                                                     int depth) {
    checkName(name, "render texture");
    if (w < 1 || h < 1 || w > kMaxSize || h > kMaxSize)
        throw std::invalid_argument(fmt::format(
            "render texture \"{}\": size {}x{} is outside 1..{}", name, w, h, kMaxSize));
    if (!validDepth(depth))
        throw std::invalid_argument(
            fmt::format("render texture \"{}\": depth {} is not 0, 16, 24 or 32", name, depth));
    auto rt = std::make_shared<RenderTexture>();
    rt->name = name;
    rt->width = w;
    rt->height = h;
    rt->depth = depth;
    textures().put(name, rt);
    return rt;
}

}  // namespace eng
