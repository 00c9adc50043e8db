/*
 * Hands a rewarded-ad request to the ad manager inside the error shield, moving the reward
 * callback along with it.
 */
#include "garage/garage_ads.h"

#include "ads/ad_service.h"
#include "ads/shield.h"

namespace gearloft::garage {

void Applovin_Show_Rewarded_Ad(eng::Callback<> reward) {
    Shielded([&] {
        Required(Velmora_AdManager::Instance, "Velmora_AdManager.Instance")
            .Applovin_Show_Rewarded_Ad(std::move(reward));
    });
}

}  // namespace gearloft::garage
