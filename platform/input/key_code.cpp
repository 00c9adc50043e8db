/*
 * Maps key codes to their names and back through one list whose positions equal the enum values,
 * and registers that list for KeyCode during static initialization.
 */
#include "platform/input/key_code.h"

#include <unordered_map>

#include "platform/core/reflection.h"

namespace eng {

const std::vector<std::string_view>& keyCodeNames() {
#define ENG_KEY_CODE_NAME(name) #name,
    static const std::vector<std::string_view> names{ENG_KEY_CODES(ENG_KEY_CODE_NAME)};
#undef ENG_KEY_CODE_NAME
    return names;
}

std::string_view keyCodeName(KeyCode key) {
    const auto& names = keyCodeNames();
    // A negative value becomes huge when cast, so this one bound also rejects it.
    auto i = static_cast<std::size_t>(key);
    return i < names.size() ? names[i] : std::string_view{};
}

std::optional<KeyCode> keyCodeFromName(std::string_view name) {
    // Built once, on the first lookup; its keys are views of string literals, so they never
    // dangle.
    static const auto byName = [] {
        std::unordered_map<std::string_view, KeyCode> m;
        const auto& names = keyCodeNames();
        for (std::size_t i = 0; i < names.size(); ++i) m.emplace(names[i], KeyCode(i));
        return m;
    }();
    auto it = byName.find(name);
    if (it == byName.end()) return std::nullopt;
    return it->second;
}

// Scene files name keys as text ("R", "Escape").
[[maybe_unused]] static const bool keyNamesRegistered = [] {
    const auto& names = keyCodeNames();
    return registerEnum<KeyCode>(std::vector<std::string>(names.begin(), names.end()));
}();

}  // namespace eng
