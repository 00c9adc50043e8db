#pragma once
// How named assets are read, written once for every kind: a cache by name, the safe-name
// rule, and lookup of the asset's file under the content folder. Assets made by code stay
// in the cache when the content folder changes; those read from files are forgotten.
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/assets.h"

namespace eng {

// Names come from scene files and the console: they may name a subfolder, never leave the
// content folder.
bool isSafeAssetName(const std::string& name);
// The widest and tallest picture or render texture taken: a decoded 4096 x 4096 is 64 MB, and
// a small file can declare far more than a frame or the memory can hold.
inline constexpr int kMaxTextureSide = 4096;
// Width and height from a PNG's signature and header chunk; the pixels wait for the renderer.
// A side above kMaxTextureSide is refused.
bool readPngSize(const std::filesystem::path& path, int& w, int& h, std::string& why);

namespace detail {
void registerAssetCache(std::function<void()> dropFileAssets);
void warnBadAssetName(const char* what, const std::string& name);
void warnAssetNotFound(const char* what, const std::string& name,
                       const std::filesystem::path& path);
void warnAssetRefused(const char* what, const std::string& name, const std::filesystem::path& path,
                      const std::string& why);
}  // namespace detail

template <class T>
class AssetCache {
public:
    // One way an asset of this kind is stored: the file name's ending and how it is read.
    // A reader returns nullptr and says why when the file is not usable.
    struct FileKind {
        const char* ext;
        std::function<std::shared_ptr<T>(const std::filesystem::path&, std::string& why)> read;
    };

    // what: "sprite", "material"... for the warnings; folder: under the content folder.
    AssetCache(const char* what, const char* folder) : what_(what), folder_(folder) {
        detail::registerAssetCache(
            [this] { std::erase_if(entries_, [](auto& kv) { return !kv.second.made; }); });
    }
    AssetCache(const AssetCache&) = delete;
    AssetCache& operator=(const AssetCache&) = delete;

    std::shared_ptr<T> find(const std::string& name) const {
        auto it = entries_.find(name);
        if (it == entries_.end()) return nullptr;
        return it->second.asset ? it->second.asset : it->second.weak.lock();
    }
    // Registers (or replaces) an asset made by code; the cache keeps it alive.
    void put(const std::string& name, std::shared_ptr<T> asset) {
        entries_[name] = {asset, {}, true};
    }
    // Makes an asset findable by name only while something else holds it (copies made for
    // one object), so that a clone of that object can name it.
    void putWeak(const std::string& name, const std::shared_ptr<T>& asset) {
        if (++weakPuts_ % 64 == 0)
            std::erase_if(entries_,
                          [](auto& kv) { return !kv.second.asset && kv.second.weak.expired(); });
        entries_[name] = {nullptr, asset, true};
    }

    // The cached asset, else the first file of the kinds that exists; nullptr and one warning
    // when the name is unsafe, no file exists or the file is refused.
    std::shared_ptr<T> load(const std::string& name, std::initializer_list<FileKind> kinds) {
        if (auto hit = find(name)) return hit;
        if (!isSafeAssetName(name)) {
            detail::warnBadAssetName(what_, name);
            return nullptr;
        }
        const std::filesystem::path dir = std::filesystem::path(Assets::root()) / folder_;
        for (const FileKind& kind : kinds) {
            std::filesystem::path path = dir / (name + kind.ext);
            std::error_code ec;
            if (!std::filesystem::is_regular_file(path, ec)) continue;
            std::string why;
            std::shared_ptr<T> asset = kind.read(path, why);
            if (!asset) {
                detail::warnAssetRefused(what_, name, path, why);
                return nullptr;
            }
            asset->name = name;
            entries_[name] = {asset, {}, false};
            return asset;
        }
        detail::warnAssetNotFound(what_, name, dir / (name + kinds.begin()->ext));
        return nullptr;
    }

private:
    struct Entry {
        std::shared_ptr<T> asset;
        std::weak_ptr<T> weak;
        bool made = false;
    };
    const char* what_;
    const char* folder_;
    std::unordered_map<std::string, Entry> entries_;
    size_t weakPuts_ = 0;
};

}  // namespace eng
