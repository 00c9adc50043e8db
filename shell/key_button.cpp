/*
 * Ties a named input button to the UI Button on the same object: Start writes the bound keyboard
 * key into the label, and Update passes each accepted press on to Click.
 */
#include "shell/key_button.h"

#include "ads/popup_closer.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"

namespace gearloft {
using namespace eng;

REGISTER(KeyButton).FIELD(button).FIELD(whilePaused);

namespace {
// The first keyboard key bound to the button, as the player reads it.
std::string keyHint(std::string_view name) {
    for (auto& b : Input::bindings().buttons) {
        if (b.name != name) continue;
        for (KeyCode k : b.keys) {
            std::string_view n = keyCodeName(k);
            if (!n.starts_with("Gamepad") && !n.starts_with("Mouse")) return std::string(n);
        }
    }
    return {};
}
}  // namespace

void KeyButton::Start() {
    // A button bound to no keyboard key gives no hint, and its label stays as it is.
    const std::string hint = keyHint(button);
    if (hint.empty()) return;
    if (auto* label = gameObject()->GetComponentInChildren<Text>(true))
        if (label->text.find("(" + hint + ")") == std::string::npos)
            label->text += " (" + hint + ")";
}

void KeyButton::Update() {
    if (PopupCloser::anyOpen() || !Input::GetButtonDown(button)) return;
    if (Time::timeScale() == 0 && !whilePaused) return;
    auto* b = gameObject()->GetComponent<Button>();
    // Tested before the press is taken, so a missing or disabled button leaves it unclaimed.
    if (!b || !b->interactable || !b->isActiveAndEnabled()) return;
    Input::takeButtonDown(button);
    b->Click();
}

}  // namespace gearloft
