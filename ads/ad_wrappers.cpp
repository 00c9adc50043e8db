/*
 * Passes ad requests on to the shared ad service from inside the error shield. The service is
 * looked up within the shielded lambda, so the exception for a missing one is caught there too.
 */
#include "ads/ad_wrappers.h"

#include "ads/ad_service.h"
#include "ads/shield.h"
#include "platform/core/time.h"

namespace gearloft::ad_wrappers {
using namespace eng;

Velmora_AdManager& service() {
    return Required(Velmora_AdManager::Instance, "Velmora_AdManager.Instance");
}

void Applovin_Show_Rewarded_Ad(Callback<> reward) {
    Shielded([&] { service().Applovin_Show_Rewarded_Ad(std::move(reward)); });
}
void Applovin_Show_Intertial_Ad() {
    Shielded([] { service().Applovin_Show_Intertial_Ad(); });
}
void Applovin_Show_MREC_Ad() {
    Shielded([] { service().Applovin_Show_MREC_Ad(); });
}
void Hide_MREC_Ad() {
    Shielded([] { service().Applovin_Hide_MREC_Ad(); });
}
void Applovin_Show_AppOpen_Ad() {
    Shielded([] { service().Applovin_Show_AppOpen_Ad(); });
}
void Applovin_Show_MainMenu_Banner_Ad() {
    Shielded([] { service().Applovin_Show_MainMenu_Banner_Ad(); });
}
void Applovin_Hide_MainMenu_Banner_Ad() {
    Shielded([] { service().Applovin_Hide_MainMenu_Banner_Ad(); });
}
void Applovin_Show_GamePlay_Banner_Ad() {
    Shielded([] { service().Applovin_Show_GamePlay_Banner_Ad(); });
}
void Applovin_Hide_GamePlay_Banner_Ad() {
    Shielded([] { service().Applovin_Hide_GamePlay_Banner_Ad(); });
}

Routine Applovin_Show_Intertial_Wait(Ref<GameObject> cover) {
    co_await WaitSeconds{0.5f};
    // The cover is optional: without one the interstitial is still requested after the same 0.8 s.
    if (cover) cover->SetActive(true);
    co_await WaitSeconds{0.3f};
    Applovin_Show_Intertial_Ad();
    // Reached even when the ad call threw, since the wrapper above swallows the exception.
    if (cover) cover->SetActive(false);
}

}  // namespace gearloft::ad_wrappers
