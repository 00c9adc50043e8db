/*
 * Closes or hides a pop-up on the Cancel button, and counts the enabled closers in one shared
 * number that anyOpen() reads.
 */
#include "ads/popup_closer.h"

#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/input/input.h"

namespace gearloft {

REGISTER(PopupCloser)
    .FIELD(closeDestroys)
    .method("Close", &PopupCloser::Close)
    .method("Hide", &PopupCloser::Hide);

namespace {
int& openCount() {
    static int n = 0;
    return n;
}
}  // namespace

void PopupCloser::Close() { eng::Destroy(gameObject()); }
void PopupCloser::Hide() { gameObject()->SetActive(false); }

void PopupCloser::Update() {
    if (!eng::Input::takeButtonDown("Cancel")) return;
    if (closeDestroys)
        Close();
    else
        Hide();
}

void PopupCloser::OnEnable() { ++openCount(); }
void PopupCloser::OnDisable() {
    // Keeps the count from going below zero, where the next pop-up to open would raise it to just
    // 0 and go unseen.
    if (openCount() > 0) --openCount();
}

bool PopupCloser::anyOpen() { return openCount() > 0; }

}  // namespace gearloft
