#pragma once
// What the menu's rewarded offers pay out through. The menu controller listens while it
// exists, tied to itself, so the offers need no menu header and a reward that comes after the
// menu's scene is gone does nothing.
#include "platform/core/events.h"

namespace gearloft {

struct MenuRewards {
    // Every car, or every bike, owned.
    static inline eng::Signal<> unlockCars;
    static inline eng::Signal<> unlockBikes;
    // The pop-up telling the player that the reward was granted.
    static inline eng::Signal<> rewardGranted;
};

}  // namespace gearloft
