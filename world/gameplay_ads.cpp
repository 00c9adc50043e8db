/*
 * Forwards banner, MREC, app-open and rewarded ad calls from a behaviour's methods to the free
 * functions in ad_wrappers, holding no state of its own, and registers the ones that take no
 * argument by name.
 */
#include "world/gameplay_ads.h"

#include "ads/ad_wrappers.h"
#include "platform/core/reflection.h"

namespace gearloft {
using W = GameplayAdWrappers;

// The rewarded call is not in this table: it needs a callback, while the methods listed here can
// be run from a name alone.
REGISTER(GameplayAdWrappers)
    .method("Hide_MREC_Ad", &W::Hide_MREC_Ad)
    .method("Applovin_Show_MREC_Ad", &W::Applovin_Show_MREC_Ad)
    .method("Applovin_Show_AppOpen_Ad", &W::Applovin_Show_AppOpen_Ad)
    .method("Applovin_Show_MainMenu_Banner_Ad", &W::Applovin_Show_MainMenu_Banner_Ad)
    .method("Applovin_Hide_MainMenu_Banner_Ad", &W::Applovin_Hide_MainMenu_Banner_Ad)
    .method("Applovin_Show_GamePlay_Banner_Ad", &W::Applovin_Show_GamePlay_Banner_Ad)
    .method("Applovin_Hide_GamePlay_Banner_Ad", &W::Applovin_Hide_GamePlay_Banner_Ad);

void W::Applovin_Show_Rewarded_Ad(eng::Callback<> action) {
    // The callback is moved on, so this wrapper keeps no hold on the reward.
    ad_wrappers::Applovin_Show_Rewarded_Ad(std::move(action));
}
void W::Hide_MREC_Ad() { ad_wrappers::Hide_MREC_Ad(); }
void W::Applovin_Show_MREC_Ad() { ad_wrappers::Applovin_Show_MREC_Ad(); }
void W::Applovin_Show_AppOpen_Ad() { ad_wrappers::Applovin_Show_AppOpen_Ad(); }
void W::Applovin_Show_MainMenu_Banner_Ad() { ad_wrappers::Applovin_Show_MainMenu_Banner_Ad(); }
void W::Applovin_Hide_MainMenu_Banner_Ad() { ad_wrappers::Applovin_Hide_MainMenu_Banner_Ad(); }
void W::Applovin_Show_GamePlay_Banner_Ad() { ad_wrappers::Applovin_Show_GamePlay_Banner_Ad(); }
void W::Applovin_Hide_GamePlay_Banner_Ad() { ad_wrappers::Applovin_Hide_GamePlay_Banner_Ad(); }

}  // namespace gearloft
