#pragma once
// The small JSON files that describe render assets (materials, render textures): read whole,
// checked key by key, every problem a message for the asset's warning.
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace eng::render_file {

// The file's top-level object, or nullopt with why it is not one.
std::optional<nlohmann::json> readObject(const std::filesystem::path& path, std::string& why);
// Names the first key of obj that is not one of allowed, so a typo is not silently ignored.
bool onlyKeys(const nlohmann::json& obj, std::initializer_list<std::string_view> allowed,
              std::string& why);

}  // namespace eng::render_file
