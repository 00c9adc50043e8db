#pragma once
// The open world's ad wrappers, shared by the gameplay manager and its HUD: the shared ones
// (ads/ad_wrappers.h) under the names its scene and the console call.
#include "platform/core/events.h"
#include "platform/core/object.h"

namespace gearloft {

class GameplayAdWrappers : public eng::Behaviour {
public:
    void Applovin_Show_Rewarded_Ad(eng::Callback<> action);
    void Hide_MREC_Ad();
    void Applovin_Show_MREC_Ad();
    void Applovin_Show_AppOpen_Ad();
    void Applovin_Show_MainMenu_Banner_Ad();
    void Applovin_Hide_MainMenu_Banner_Ad();
    void Applovin_Show_GamePlay_Banner_Ad();
    void Applovin_Hide_GamePlay_Banner_Ad();

protected:
    GameplayAdWrappers() = default;
};

}  // namespace gearloft
