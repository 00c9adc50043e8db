#pragma once
// The open world's ad wrappers, shared by the gameplay manager and its HUD: each forwards to
// the ad service inside the error shield, so a missing service or a failing ad only logs.
#include <functional>

#include "platform/core/object.h"

namespace gearloft {

class GameplayAdWrappers : public eng::Behaviour {
public:
    void Applovin_Show_Rewarded_Ad(std::function<void()> action);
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
