/*
 * Loads a JSON file and checks its shape, reporting failure through the return value and a short
 * reason in why, which stays untouched on success.
 */
#include "platform/render/asset_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

namespace eng::render_file {

std::optional<nlohmann::json> readObject(const std::filesystem::path& path, std::string& why) {
    std::ifstream in(path);
    if (!in) {
        why = "cannot be read";
        return std::nullopt;
    }
    // The false turns off exceptions: bad syntax comes back as a discarded value, which has to be
    // tested before the document is used.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) {
        why = "malformed JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        why = "expected a JSON object";
        return std::nullopt;
    }
    return doc;
}

bool onlyKeys(const nlohmann::json& obj, std::initializer_list<std::string_view> allowed,
              std::string& why) {
    for (auto& [key, value] : obj.items())
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            why = fmt::format("unknown key \"{}\"", key);
            return false;
        }
    return true;
}

}  // namespace eng::render_file
