#pragma once
// An enum and its names from one list, so they cannot drift apart:
//
//   #define GL_FADE_TYPES(X) X(FadeIn) X(FadeOut)
//   ENG_ENUM(FadeType, GL_FADE_TYPES)
//
// declares `enum class FadeType { FadeIn, FadeOut }` and its names, which enumName,
// enumFromName and REGISTER_ENUM(FadeType) (for scene files) read. An entry may carry more
// columns, X(Interstitial, "INTER"), for a second kind of name its own code expands.
// Names are part of file formats and scripts: add new values at the end.
#include <array>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#define ENG_ENUM_ENUMERATOR_(name, ...) name,
#define ENG_ENUM_NAME_(name, ...) std::string_view(#name),
#define ENG_ENUM(E, LIST)                                         \
    enum class E { LIST(ENG_ENUM_ENUMERATOR_) };                  \
    [[maybe_unused]] inline const auto& enumNameList(E) {         \
        static constexpr std::array kNames{LIST(ENG_ENUM_NAME_)}; \
        return kNames;                                            \
    }

// The same for an enum inside a class: the names are a friend, which lookup finds through
// the enum.
#define ENG_NESTED_ENUM(E, LIST)                                  \
    enum class E { LIST(ENG_ENUM_ENUMERATOR_) };                  \
    friend const auto& enumNameList(E) {                          \
        static constexpr std::array kNames{LIST(ENG_ENUM_NAME_)}; \
        return kNames;                                            \
    }

namespace eng {

// An enum declared with ENG_ENUM (its names are found beside it).
template <class E>
concept ListedEnum = std::is_enum_v<E> && requires(E e) {
    enumNameList(e);
};

template <ListedEnum E>
const auto& enumNames() {
    return enumNameList(E{});
}

// Empty for a value outside the list.
template <ListedEnum E>
std::string_view enumName(E v) {
    const auto& names = enumNames<E>();
    const auto i = static_cast<std::size_t>(v);
    return i < names.size() ? names[i] : std::string_view{};
}

// Exact and case-sensitive.
template <ListedEnum E>
std::optional<E> enumFromName(std::string_view name) {
    const auto& names = enumNames<E>();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

// The console's words: the name in lower case ("displayfail" for DisplayFail).
template <ListedEnum E>
std::string enumWord(E v) {
    std::string word(enumName(v));
    for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

// Only the lower-case form: "DisplayFail" is not a word.
template <ListedEnum E>
std::optional<E> enumFromWord(std::string_view word) {
    for (std::size_t i = 0; i < enumNames<E>().size(); ++i)
        if (enumWord(static_cast<E>(i)) == word) return static_cast<E>(i);
    return std::nullopt;
}

}  // namespace eng
