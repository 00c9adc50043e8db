/*
 * Turns reading and key checks of a JSON asset file into a plain result plus a message, which is
 * written to why only on failure.
 */
#include "platform/render/asset_file.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/json_file.h"

namespace eng::render_file {

// Only a JsonError becomes nullopt; another exception passes on to the caller.
std::optional<nlohmann::json> readObject(const std::filesystem::path& path, std::string& why) {
    try {
        return readJsonObject(path);
    } catch (const JsonError& e) {
        why = e.detail;  // the asset's warning names the file
        return std::nullopt;
    }
}

bool onlyKeys(const nlohmann::json& obj, std::initializer_list<std::string_view> allowed,
              std::string& why) {
    // An empty object passes.
    for (auto& [key, value] : obj.items())
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            why = fmt::format("unknown key \"{}\"", key);
            return false;
        }
    return true;
}

}  // namespace eng::render_file
