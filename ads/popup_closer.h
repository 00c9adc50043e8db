#pragma once
// A pop-up's own close button: a made-on-demand pop-up goes away for good (Close), one the
// scene keeps to show again is only hidden (Hide). Escape or the pad's B does the same while it
// is up, and takes the key so nothing behind the pop-up acts on it.
#include "platform/core/object.h"

namespace gearloft {

class PopupCloser : public eng::Behaviour {
public:
    // What the key does: true destroys the pop-up (as Close), false hides it.
    bool closeDestroys = false;
    void Close();
    void Hide();
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    // A pop-up is up: keys belong to it, not to the world's shortcuts.
    static bool anyOpen();
};

}  // namespace gearloft
