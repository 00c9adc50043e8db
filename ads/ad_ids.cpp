#include "ads/ad_ids.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace gearloft {

REGISTER(Velmora_Ids)
    .field("Applovin_Intertial_adUnitId", &Velmora_Ids::Applovin_Intertial_adUnitId)
    .field("Applovin_MainMenu_Banner_adUnitId", &Velmora_Ids::Applovin_MainMenu_Banner_adUnitId)
    .field("Applovin_GamePlay_Banner_adUnitId", &Velmora_Ids::Applovin_GamePlay_Banner_adUnitId)
    .field("Applovin_Mrec_adUnitId", &Velmora_Ids::Applovin_Mrec_adUnitId)
    .field("AppOpen_adUnitId", &Velmora_Ids::AppOpen_adUnitId)
    .field("Applovin_Rewarded_adUnitId", &Velmora_Ids::Applovin_Rewarded_adUnitId)
    .field("Applovin_Max_UserId", &Velmora_Ids::Applovin_Max_UserId);

// The identifiers and keys live in the configuration file, never in code or scenes; the key
// is not a registered field, so no console or dump can show it.
void Velmora_Ids::Awake() {
    const auto path = std::filesystem::path(eng::Assets::root()) / "config" / "ads.json";
    std::ifstream in(path);
    if (!in) return;
    nlohmann::json cfg;
    try {
        cfg = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        eng::Debug::LogError(fmt::format("{}: {}", path.string(), e.what()));
        return;
    }
    auto take = [&](const char* key, std::string& into) {
        if (cfg.contains(key) && cfg[key].is_string()) into = cfg[key].get<std::string>();
    };
    take("Applovin_Intertial_adUnitId", Applovin_Intertial_adUnitId);
    take("Applovin_MainMenu_Banner_adUnitId", Applovin_MainMenu_Banner_adUnitId);
    take("Applovin_GamePlay_Banner_adUnitId", Applovin_GamePlay_Banner_adUnitId);
    take("Applovin_Mrec_adUnitId", Applovin_Mrec_adUnitId);
    take("AppOpen_adUnitId", AppOpen_adUnitId);
    take("Applovin_Rewarded_adUnitId", Applovin_Rewarded_adUnitId);
    take("Applovin_Max_SDKKey", Applovin_Max_SDKKey);
    take("Applovin_Max_UserId", Applovin_Max_UserId);
    take("Solar_AppKey", Solar_AppKey);
}

}  // namespace gearloft
