#pragma once
// The controllers' ad wrappers, written once for the menu, the open world and the garage: each
// calls the ad service operation of the same name inside the error shield, so a missing
// service or a failing ad is written to the debug log once and goes no further.
#include "platform/core/events.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace gearloft {

class Velmora_AdManager;

namespace ad_wrappers {

// The ad service; called inside a shield, its absence is an error to log.
Velmora_AdManager& service();

// The reward runs only when the player closes the ad having earned it. Tied to its owner
// ({this, ...}), it never runs on an owner that is gone by then.
void Applovin_Show_Rewarded_Ad(eng::Callback<> reward);
void Applovin_Show_Intertial_Ad();
void Applovin_Show_MREC_Ad();
void Hide_MREC_Ad();
void Applovin_Show_AppOpen_Ad();
void Applovin_Show_MainMenu_Banner_Ad();
void Applovin_Hide_MainMenu_Banner_Ad();
void Applovin_Show_GamePlay_Banner_Ad();
void Applovin_Hide_GamePlay_Banner_Ad();

// The interstitial sequence: 0.5 s of game time, the ad-wait cover, 0.3 s, an interstitial,
// the cover off. Its controller starts it on itself, so it ends with the controller.
eng::Routine Applovin_Show_Intertial_Wait(eng::Ref<eng::GameObject> cover);

}  // namespace ad_wrappers
}  // namespace gearloft
