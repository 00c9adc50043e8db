#pragma once
// HUD widgets that a full screen drawn over the HUD (the garage in the bay) would leave showing
// but out of reach, as that screen takes every tap: while `screen` is shown, each of `covered`
// is kept hidden, and when it goes, those that were showing as it came up show again.
#include <vector>

#include "platform/core/object.h"

namespace gearloft {

class HudUnderScreen : public eng::Behaviour {
public:
    eng::Ref<eng::GameObject> screen;
    std::vector<eng::Ref<eng::GameObject>> covered;

    void LateUpdate() override;
    // The screen has gone: show them again now rather than after this frame's updates, so a
    // tap in the same frame reaches them (the screen's hide event calls it).
    void Uncover();

private:
    bool up_ = false;
    std::vector<eng::Ref<eng::GameObject>> toRestore_;
};

}  // namespace gearloft
