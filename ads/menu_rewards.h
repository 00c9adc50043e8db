#pragma once
// What the menu's rewarded offers pay out through. The menu controller implements it and
// registers itself in `live` while it exists, so the offers need no menu header; the handle
// reads empty once the menu's scene is gone.
#include "platform/core/object.h"

namespace gearloft {

class MenuRewards : public eng::Behaviour {
public:
    static inline eng::Ref<MenuRewards> live;

    // Every car, or every bike, owned.
    virtual void Unlockcar() = 0;
    virtual void UnlockBike() = 0;
    // The pop-up telling the player that the reward was granted.
    virtual void ShowRewardGranted() = 0;
};

}  // namespace gearloft
