#include "ads/ad_ids.h"

#include <fmt/format.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/core/assets.h"
#include "platform/core/json_file.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace gearloft {

REGISTER(Velmora_Ids)
    .FIELD(Applovin_Intertial_adUnitId)
    .FIELD(Applovin_MainMenu_Banner_adUnitId)
    .FIELD(Applovin_GamePlay_Banner_adUnitId)
    .FIELD(Applovin_Mrec_adUnitId)
    .FIELD(AppOpen_adUnitId)
    .FIELD(Applovin_Rewarded_adUnitId);

// The identifiers and credentials live in the configuration file, never in code or scenes.
// The key, the user id and the attribution key are not registered fields, so no console
// line or dump can show them; and a file that does not parse is reported by position only,
// since the parser's own message quotes the text it stopped in, which may be a key.
void Velmora_Ids::Awake() {
    const auto path = std::filesystem::path(eng::Assets::root()) / "config" / "ads.json";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    nlohmann::json cfg;
    try {
        cfg = eng::readJsonObject(path);
    } catch (const eng::JsonError& e) {
        // The position only: the parser's own words quote the text around it.
        eng::Debug::LogError(
            e.line ? fmt::format("{}:{}:{}: not valid JSON; the ad identifiers keep their defaults",
                                 e.file, e.line, e.column)
                   : fmt::format("{}; the ad identifiers keep their defaults", e.what()));
        return;
    }
    // A value of another kind is refused by its key and kind, never by what it holds.
    auto take = [&](const char* key, std::string& into) {
        try {
            if (auto* v = eng::jsonOptionalMember(cfg, key, eng::JsonKind::String, path.string()))
                into = v->get<std::string>();
        } catch (const eng::JsonError& e) {
            eng::Debug::LogWarning(fmt::format("{}; it keeps its default", e.what()));
        }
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
