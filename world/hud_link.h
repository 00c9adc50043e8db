#pragma once
// What the offers on the test-drive panel need from the open-world HUD. The HUD fills these
// while it exists and clears them when it goes; empty means there is no HUD, and callers
// then do nothing.
#include <functional>

namespace gearloft {

struct GameplayHudLink {
    // The test-drive car becomes the player's car for the ride.
    static inline std::function<void()> OnDummyPanelRewarded2x;
    // Hides the test-drive panel pnl_dummyCar.
    static inline std::function<void()> hideDummyCarPanel;
};

}  // namespace gearloft
