#pragma once
// What every kind of named asset shares: one cache per type, and the lookup of a file under
// the content folder by a name that scene files and the console give.
#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/assets.h"
#include "platform/core/log.h"

namespace eng::assets {

// A name may name a subfolder, never leave the content folder.
bool safeName(const std::string& name);
// Called on every change of content folder, so a cache forgets what it read from the old one.
void onRootChange(void (*drop)());

template <class T>
struct Cache {
    struct Entry {
        std::shared_ptr<T> asset;
        bool made = false;  // by code: survives a change of content folder
    };
    std::unordered_map<std::string, Entry> entries;

    static Cache& get() {
        static Cache c = [] {
            onRootChange(
                [] { std::erase_if(get().entries, [](auto& kv) { return !kv.second.made; }); });
            return Cache{};
        }();
        return c;
    }
    std::shared_ptr<T> find(const std::string& name) const {
        auto it = entries.find(name);
        return it == entries.end() ? nullptr : it->second.asset;
    }
};

// <root>/<folder>/<name><ext> read once and shared; nullptr and one warning when the name is
// unsafe, the file is missing or `read(path, asset, why)` refuses it.
template <class T, class Reader>
std::shared_ptr<T> loadFromFile(const std::string& name, const char* folder, const char* ext,
                                const char* what, Reader read) {
    auto& cache = Cache<T>::get();
    if (auto hit = cache.find(name)) return hit;
    if (!safeName(name)) {
        Debug::LogWarning(fmt::format("{} name \"{}\" is not a valid asset name", what, name));
        return nullptr;
    }
    std::filesystem::path path = std::filesystem::path(Assets::root()) / folder / (name + ext);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Debug::LogWarning(fmt::format("{} \"{}\" not found ({})", what, name, path.string()));
        return nullptr;
    }
    auto asset = std::make_shared<T>();
    asset->name = name;
    std::string why;
    if (!read(path, *asset, why)) {
        Debug::LogWarning(fmt::format("{} \"{}\" refused: {}: {}", what, name, path.string(), why));
        return nullptr;
    }
    cache.entries[name] = {asset, false};
    return asset;
}

}  // namespace eng::assets
