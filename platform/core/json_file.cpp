#include "platform/core/json_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

namespace eng {
using nlohmann::json;

JsonError::JsonError(std::string file_, std::string detail_, std::size_t line_, std::size_t column_)
    : std::runtime_error(file_ + ": " + detail_),
      file(std::move(file_)),
      detail(std::move(detail_)),
      line(line_),
      column(column_) {}

TextPlace placeInText(std::string_view text, std::size_t offset) {
    const std::size_t at = std::min(offset, text.size());
    const std::string_view before = text.substr(0, at);
    const std::size_t lastBreak = before.rfind('\n');
    const std::size_t line = 1 + std::size_t(std::count(before.begin(), before.end(), '\n'));
    return {line, lastBreak == std::string_view::npos ? at + 1 : at - lastBreak};
}

namespace {

// Brackets are counted on the text, outside strings, so no deep tree is ever built.
void checkDepth(std::string_view text, const std::string& file) {
    int depth = 0;
    bool inString = false, escaped = false;
    std::size_t line = 1, column = 0;
    for (char ch : text) {
        ++column;
        if (ch == '\n') {
            ++line;
            column = 0;
        }
        if (inString) {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > kMaxJsonDepth)
                throw JsonError(file,
                                fmt::format("nested deeper than {} levels at line {}, column {}",
                                            kMaxJsonDepth, line, column),
                                line, column);
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
}

}  // namespace

// Without its own place, which counts a line break as the start of the next line; ours is
// the editor's.
std::string jsonLibraryMessage(const std::exception& e) {
    std::string_view w = e.what();
    if (w.starts_with("[json.exception."))
        if (std::size_t end = w.find("] "); end != std::string_view::npos) w.remove_prefix(end + 2);
    if (w.starts_with("parse error"))
        if (std::size_t end = w.find(": "); end != std::string_view::npos) w.remove_prefix(end + 2);
    return std::string(w);
}

namespace {

// The library's tree builder, stopped at the first fault with where it was: a number beyond
// a double (1e400) comes through here with its place as well as syntax errors do.
class DomWithPlace : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    explicit DomWithPlace(json& root) : json_sax_dom_parser(root, false) {}
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
        // The library's position is one past the byte it stopped at, the end of the token.
        // A number too large is pointed at where it starts.
        position_ = position > 0 ? position - 1 : 0;
        if (e.id == 406 && token.size() <= position) position_ = position - token.size();
        message_ = jsonLibraryMessage(e);
        return false;
    }
    std::size_t position_ = 0;
    std::string message_;
};

}  // namespace

json parseJson(std::string_view text, const std::string& file) {
    checkDepth(text, file);
    json doc;
    DomWithPlace dom(doc);
    if (!json::sax_parse(text.begin(), text.end(), &dom)) {
        const TextPlace at = placeInText(text, dom.position_);
        throw JsonError(file,
                        fmt::format("malformed JSON: parse error at line {}, column {}: {}",
                                    at.line, at.column, dom.message_),
                        at.line, at.column);
    }
    return doc;
}

json readJson(const std::filesystem::path& path, std::string file) {
    if (file.empty()) file = path.string();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw JsonError(path.string(), "cannot be read");
    // In one piece: a character at a time took a tenth of a scene load under the sanitizers.
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad() || buffer.bad()) throw JsonError(path.string(), "cannot be read");
    const std::string text = std::move(buffer).str();
    return parseJson(text, file);
}

json readJsonObject(const std::filesystem::path& path, std::string file) {
    if (file.empty()) file = path.string();
    json doc = readJson(path, file);
    if (!doc.is_object()) throw JsonError(file, "expected a JSON object, got " + jsonKind(doc));
    return doc;
}

std::string jsonKind(const json& j) {
    switch (j.type()) {
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "int";
        case json::value_t::number_float:
            return "float";
        default:
            return j.type_name();
    }
}

namespace {
bool isKind(const json& j, JsonKind k) {
    switch (k) {
        case JsonKind::String:
            return j.is_string();
        case JsonKind::Boolean:
            return j.is_boolean();
        case JsonKind::Object:
            return j.is_object();
        case JsonKind::Array:
            return j.is_array();
        case JsonKind::Number:
            return j.is_number();
    }
    return false;
}
}  // namespace

const json* jsonOptionalMember(const json& object, std::string_view key, JsonKind want,
                               const std::string& file) {
    if (!object.is_object())
        throw JsonError(file, "expected a JSON object, got " + jsonKind(object));
    auto it = object.find(key);
    if (it == object.end()) return nullptr;
    if (!isKind(*it, want))
        throw JsonError(file,
                        fmt::format("{}: expected {}, got {}", key, enumWord(want), jsonKind(*it)));
    return &*it;
}

const json& jsonMember(const json& object, std::string_view key, JsonKind want,
                       const std::string& file) {
    const json* j = jsonOptionalMember(object, key, want, file);
    if (!j) throw JsonError(file, fmt::format("{}: missing, expected {}", key, enumWord(want)));
    return *j;
}

}  // namespace eng
