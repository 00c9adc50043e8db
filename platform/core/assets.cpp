/*
 * Finds sprites and audio clips by name, whether code made them or a file in the content folder
 * describes them. Load() asks the cache for its kind, and on a miss the cache runs the reader
 * given here, which fills in figures such as size or length but keeps no pixels or samples.
 * Create() puts an asset straight into the same cache. Each cache adds a dropper to a shared list
 * when first used, and setRoot() runs that list after switching folders.
 */
#include "platform/core/assets.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/core/asset_cache.h"
#include "platform/core/log.h"
#include "platform/core/object_path.h"
#include "platform/core/wav.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

// Built on first use, so the start-up order of source files does not matter. The cache must stay
// at one address, because the dropper its constructor registers holds a pointer to it.
AssetCache<Sprite>& sprites() {
    static AssetCache<Sprite> c("sprite", "sprites");
    return c;
}
AssetCache<AudioClip>& clips() {
    static AssetCache<AudioClip> c("audio clip", "audio");
    return c;
}

std::string& rootDir() {
    static std::string r = GEARLOFT_CONTENT_DIR;
    return r;
}

std::vector<std::function<void()>>& cacheDroppers() {
    static std::vector<std::function<void()>> d;
    return d;
}

std::uint32_t be32(const unsigned char* p) {
    // PNG stores numbers with the highest byte first: 00 00 04 00 gives 1024. The casts come
    // before the shifts because a byte of 0x80 or more shifted by 24 would not fit a signed int.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
}  // namespace

bool isSafeAssetName(const std::string& name) {
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
    // A name starting with a slash would be an absolute path, and joining that to the content
    // folder with fs::path would discard the folder; hence the test for empty parts.
    for (std::string_view part : splitPath(name))
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

bool readPngSize(const fs::path& path, int& w, int& h, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 24> head{};
    // The 24 bytes are the 8-byte signature, a 4-byte chunk length, the chunk type at 12, width at
    // 16 and height at 20. A file that cannot be opened fails this read too.
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) {
        why = "too short for a PNG";
        return false;
    }
    static constexpr unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(std::begin(kSig), std::end(kSig), head.begin()) ||
        std::string_view(reinterpret_cast<const char*>(&head[12]), 4) != "IHDR") {
        why = "not a PNG";
        return false;
    }
    std::uint32_t width = be32(&head[16]), height = be32(&head[20]);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) {
        why = fmt::format("bad image size {}x{}", width, height);
        return false;
    }
    // Each side is tested alone, so 5000x10 is refused and 4096x4096 passes. The results are
    // written only after this, so a refusal leaves w and h as they were.
    if (width > std::uint32_t(kMaxTextureSide) || height > std::uint32_t(kMaxTextureSide)) {
        why = fmt::format("image size {}x{} is above the limit of {}x{}", width, height,
                          kMaxTextureSide, kMaxTextureSide);
        return false;
    }
    w = int(width);
    h = int(height);
    return true;
}

namespace detail {
void registerAssetCache(std::function<void()> dropFileAssets) {
    cacheDroppers().push_back(std::move(dropFileAssets));
}
void warnBadAssetName(const char* what, const std::string& name) {
    Debug::LogWarning(fmt::format("{} name \"{}\" is not a valid asset name", what, name));
}
void warnAssetNotFound(const char* what, const std::string& name, const fs::path& path) {
    Debug::LogWarning(fmt::format("{} \"{}\" not found ({})", what, name, path.string()));
}
void warnAssetRefused(const char* what, const std::string& name, const fs::path& path,
                      const std::string& why) {
    Debug::LogWarning(fmt::format("{} \"{}\" refused: {}: {}", what, name, path.string(), why));
}
}  // namespace detail

void Assets::setRoot(const std::string& contentDir) {
    rootDir() = contentDir;
    for (auto& drop : cacheDroppers()) drop();
}

const std::string& Assets::root() { return rootDir(); }

std::shared_ptr<Sprite> Sprite::Load(const std::string& name) {
    return sprites().load(
        name, {{".png", [](const fs::path& p, std::string& why) -> std::shared_ptr<Sprite> {
                    auto s = std::make_shared<Sprite>();
                    // A null return is not cached, so the next Load() of the name reads the file
                    // and warns again.
                    if (!readPngSize(p, s->width, s->height, why)) return nullptr;
                    return s;
                }}});
}

std::shared_ptr<Sprite> Sprite::Create(const std::string& name, int w, int h) {
    if (name.empty()) throw std::invalid_argument("a sprite needs a name");
    if (w < 0 || h < 0)
        throw std::invalid_argument(fmt::format("sprite \"{}\": negative size {}x{}", name, w, h));
    auto s = std::make_shared<Sprite>(Sprite{name, w, h});
    // This replaces an entry of the same name, even one read from a file, and later Load() calls
    // get it without looking at the disk.
    sprites().put(name, s);
    return s;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& name) {
    return clips().load(
        name, {{".wav", [](const fs::path& p, std::string& why) -> std::shared_ptr<AudioClip> {
                    WavFormat f;
                    if (!readWavFormat(p, f, why)) return nullptr;
                    auto c = std::make_shared<AudioClip>();
                    c->frequency = f.rate;
                    c->channels = f.channels;
                    c->length = float(f.seconds);
                    return c;
                }}});
}

std::shared_ptr<AudioClip> AudioClip::Create(const std::string& name, float lengthSeconds) {
    if (name.empty()) throw std::invalid_argument("a clip needs a name");
    // Zero passes; NaN fails the >= and so is refused along with negative lengths.
    if (!(lengthSeconds >= 0) || !std::isfinite(lengthSeconds))
        throw std::invalid_argument(
            fmt::format("clip \"{}\": length must be a finite number of seconds >= 0", name));
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->length = lengthSeconds;
    // A generated clip stands for mono at the usual rate until it carries real samples.
    c->frequency = 44100;
    c->channels = 1;
    clips().put(name, c);
    return c;
}

}  // namespace eng
