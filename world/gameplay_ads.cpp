/*
 * Passes ad requests on to the ad service, each in the same two steps: Shielded runs a lambda, and
 * the lambda fetches the service through Required before calling it. The lookup has to stay inside
 * the lambda, so that a missing service ends in the shield just as a failing ad does. The methods
 * without arguments are also registered by name; the rewarded one takes a callback and is not.
 */
#include "world/gameplay_ads.h"

#include "ads/ad_service.h"
#include "ads/shield.h"
#include "platform/core/reflection.h"

namespace gearloft {
using W = GameplayAdWrappers;

REGISTER(GameplayAdWrappers)
    .method("Hide_MREC_Ad", &W::Hide_MREC_Ad)
    .method("Applovin_Show_MREC_Ad", &W::Applovin_Show_MREC_Ad)
    .method("Applovin_Show_AppOpen_Ad", &W::Applovin_Show_AppOpen_Ad)
    .method("Applovin_Show_MainMenu_Banner_Ad", &W::Applovin_Show_MainMenu_Banner_Ad)
    .method("Applovin_Hide_MainMenu_Banner_Ad", &W::Applovin_Hide_MainMenu_Banner_Ad)
    .method("Applovin_Show_GamePlay_Banner_Ad", &W::Applovin_Show_GamePlay_Banner_Ad)
    .method("Applovin_Hide_GamePlay_Banner_Ad", &W::Applovin_Hide_GamePlay_Banner_Ad);

namespace {
Velmora_AdManager& adService() {
    return Required(Velmora_AdManager::Instance, "Velmora_AdManager.Instance");
}
}  // namespace

void W::Applovin_Show_Rewarded_Ad(std::function<void()> action) {
    // Capturing by reference needs Shielded to run the lambda before this method returns, since
    // action is a local parameter that is moved out of here.
    Shielded([&] { adService().Applovin_Show_Rewarded_Ad(std::move(action)); });
}
void W::Hide_MREC_Ad() {
    Shielded([] { adService().Applovin_Hide_MREC_Ad(); });
}
void W::Applovin_Show_MREC_Ad() {
    Shielded([] { adService().Applovin_Show_MREC_Ad(); });
}
void W::Applovin_Show_AppOpen_Ad() {
    Shielded([] { adService().Applovin_Show_AppOpen_Ad(); });
}
void W::Applovin_Show_MainMenu_Banner_Ad() {
    Shielded([] { adService().Applovin_Show_MainMenu_Banner_Ad(); });
}
void W::Applovin_Hide_MainMenu_Banner_Ad() {
    Shielded([] { adService().Applovin_Hide_MainMenu_Banner_Ad(); });
}
void W::Applovin_Show_GamePlay_Banner_Ad() {
    Shielded([] { adService().Applovin_Show_GamePlay_Banner_Ad(); });
}
void W::Applovin_Hide_GamePlay_Banner_Ad() {
    Shielded([] { adService().Applovin_Hide_GamePlay_Banner_Ad(); });
}

}  // namespace gearloft
