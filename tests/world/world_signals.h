#pragma once
// The open world's static signals outlive a test's scene: the listeners its objects left
// there are dropped, so the next test starts with none.
#include "ads/hud_rewards.h"
#include "shell/sound.h"
#include "view/countdown_timer.h"

namespace gearloft::testing {

inline void forgetWorldSignalListeners() {
    Timer_Kivex::showStuntFailPanel.RemoveAllListeners();
    GameplayHudLink::OnDummyPanelRewarded2x.RemoveAllListeners();
    GameplayHudLink::hideDummyCarPanel.RemoveAllListeners();
    VL_SoundManager::vfxClick.RemoveAllListeners();
}

}  // namespace gearloft::testing
