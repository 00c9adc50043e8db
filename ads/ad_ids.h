#pragma once
// The ad unit identifiers and mediation credentials. Placeholders here; the values used come
// from content/config/ads.json, read when the object is created.
#include <string>

#include "platform/core/object.h"

namespace gearloft {

class Velmora_Ids : public eng::Behaviour {
public:
    std::string Applovin_Intertial_adUnitId = "interstitial-unit";
    std::string Applovin_MainMenu_Banner_adUnitId = "mainmenu-banner-unit";
    std::string Applovin_GamePlay_Banner_adUnitId = "gameplay-banner-unit";
    std::string Applovin_Mrec_adUnitId = "mrec-unit";
    std::string AppOpen_adUnitId = "appopen-unit";
    std::string Applovin_Rewarded_adUnitId = "rewarded-unit";
    std::string Applovin_Max_SDKKey;
    std::string Applovin_Max_UserId;
    // The attribution service's application key, from the same file.
    std::string Solar_AppKey;

    void Awake() override;
};

}  // namespace gearloft
