#pragma once
// Keyboard keys and mouse buttons by name. Scene files and console scripts name keys as
// text, so the names here are part of the file format: add new keys at the end.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// One list drives both the enum and its names, so they cannot drift apart.
// clang-format off
#define ENG_KEY_CODES(X)                                                                      \
    X(None)                                                                                   \
    X(Backspace) X(Tab) X(Return) X(Escape) X(Space)                                          \
    X(Alpha0) X(Alpha1) X(Alpha2) X(Alpha3) X(Alpha4)                                         \
    X(Alpha5) X(Alpha6) X(Alpha7) X(Alpha8) X(Alpha9)                                         \
    X(A) X(B) X(C) X(D) X(E) X(F) X(G) X(H) X(I) X(J) X(K) X(L) X(M)                          \
    X(N) X(O) X(P) X(Q) X(R) X(S) X(T) X(U) X(V) X(W) X(X) X(Y) X(Z)                          \
    X(UpArrow) X(DownArrow) X(RightArrow) X(LeftArrow)                                        \
    X(LeftShift) X(RightShift) X(LeftControl) X(RightControl) X(LeftAlt) X(RightAlt)          \
    X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12)                \
    X(Delete) X(Insert) X(Home) X(End) X(PageUp) X(PageDown)                                  \
    X(Keypad0) X(Keypad1) X(Keypad2) X(Keypad3) X(Keypad4)                                    \
    X(Keypad5) X(Keypad6) X(Keypad7) X(Keypad8) X(Keypad9) X(KeypadEnter)                    \
    X(Comma) X(Period) X(Slash) X(Minus) X(Equals)                                            \
    X(Mouse0) X(Mouse1) X(Mouse2)                                                             \
    X(BackQuote) X(Backslash)                                                                 \
    X(GamepadA) X(GamepadB) X(GamepadX) X(GamepadY) X(GamepadBack) X(GamepadStart)            \
    X(GamepadLeftShoulder) X(GamepadRightShoulder) X(GamepadLeftStick) X(GamepadRightStick)   \
    X(GamepadDpadUp) X(GamepadDpadDown) X(GamepadDpadLeft) X(GamepadDpadRight)
// clang-format on

namespace eng {

#define ENG_KEY_CODE_ENUMERATOR(name) name,
enum class KeyCode { ENG_KEY_CODES(ENG_KEY_CODE_ENUMERATOR) };
#undef ENG_KEY_CODE_ENUMERATOR

#define ENG_KEY_CODE_COUNT(name) +1
inline constexpr std::size_t kKeyCodeCount = 0 ENG_KEY_CODES(ENG_KEY_CODE_COUNT);
#undef ENG_KEY_CODE_COUNT

// Exact, case-sensitive names ("Return", "Alpha1", "LeftArrow"); unknown names give nullopt.
std::optional<KeyCode> keyCodeFromName(std::string_view name);
// Empty for a value outside the enum.
std::string_view keyCodeName(KeyCode key);
// Every name, in enum order.
const std::vector<std::string_view>& keyCodeNames();

}  // namespace eng
