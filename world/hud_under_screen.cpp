#include "world/hud_under_screen.h"

#include "platform/core/reflection.h"
#include "world/world_objects.h"

namespace gearloft {
using world::show;
using world::shown;

REGISTER(HudUnderScreen).FIELD(screen).FIELD(covered).method("Uncover", &HudUnderScreen::Uncover);

void HudUnderScreen::LateUpdate() {
    const bool up = screen && screen->activeInHierarchy();
    if (up && !up_) {
        toRestore_.clear();
        for (auto& o : covered)
            if (shown(o)) toRestore_.push_back(o);
    }
    // Every frame, as whatever shows one of them does not know the screen is up.
    if (up)
        for (auto& o : covered) show(o, false);
    if (!up && up_) Uncover();
    up_ = up;
}

void HudUnderScreen::Uncover() {
    if (!up_) return;
    for (auto& o : toRestore_) show(o, true);
    toRestore_.clear();
    up_ = false;
}

}  // namespace gearloft
