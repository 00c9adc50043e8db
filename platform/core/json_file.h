#pragma once
// Every JSON file the game reads goes through here: scenes, prefabs, render assets, bindings,
// the consent answer, the ad identifiers. A text that does not parse is refused with the
// line and column where it went wrong, as an editor counts them; a value of the wrong kind is
// refused by its key and the kind expected, never skipped.
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/enum_names.h"

namespace eng {

// Arrays and objects within a file nest at most this deep; deeper text is refused before
// anything recurses over it.
inline constexpr int kMaxJsonDepth = 256;

// what(): "<file>: <detail>". line and column count from 1; 0 when the fault has no place in
// the text (a file that cannot be read, a value refused by its key).
struct JsonError : std::runtime_error {
    JsonError(std::string file, std::string detail, std::size_t line = 0, std::size_t column = 0);
    std::string file;
    std::string detail;  // without the file
    std::size_t line, column;
};

// Where a byte of the text sits, line and column from 1. An offset at or past the end is the
// place just after the text's last character.
struct TextPlace {
    std::size_t line, column;
};
TextPlace placeInText(std::string_view text, std::size_t offset);

// The text as JSON; `file` names it in every error.
nlohmann::json parseJson(std::string_view text, const std::string& file);
// The file read whole and parsed. `file` names it in errors about its text (the path when
// left empty); a file that cannot be read is named by its path, to say where it was looked for.
nlohmann::json readJson(const std::filesystem::path& path, std::string file = {});
// The same, for files whose top level must be an object.
nlohmann::json readJsonObject(const std::filesystem::path& path, std::string file = {});

// A message of the JSON library without its "[json.exception...]" tag.
std::string jsonLibraryMessage(const std::exception& e);

// A value's kind as errors name it: int, float, string, array, object, boolean, null.
std::string jsonKind(const nlohmann::json& j);

// The member of an object under key, of the kind wanted; JsonError "<file>: <key>: expected
// <kind>, got <kind>" (or ": missing") otherwise.
#define ENG_JSON_KINDS(X) X(String) X(Boolean) X(Object) X(Array) X(Number)
ENG_ENUM(JsonKind, ENG_JSON_KINDS)
const nlohmann::json& jsonMember(const nlohmann::json& object, std::string_view key, JsonKind want,
                                 const std::string& file);
// The same check on a member that may be left out: nullptr when it is absent.
const nlohmann::json* jsonOptionalMember(const nlohmann::json& object, std::string_view key,
                                         JsonKind want, const std::string& file);

}  // namespace eng
