#pragma once
// What the offers on the open world's test-drive panel pay out through. The HUD listens while
// it exists, tied to itself; with no HUD nobody listens, and the offers do nothing more. Kept
// here, beside the offers, as the HUD sits above them.
#include "platform/core/events.h"

namespace gearloft {

struct GameplayHudLink {
    // The test-drive car becomes the player's car for the ride.
    static inline eng::Signal<> OnDummyPanelRewarded2x;
    // Hides the test-drive panel pnl_dummyCar.
    static inline eng::Signal<> hideDummyCarPanel;
};

}  // namespace gearloft
