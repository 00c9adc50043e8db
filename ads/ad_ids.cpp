#include "ads/ad_ids.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "platform/core/assets.h"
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

namespace {

// Where the parser stopped, as an editor counts: line and column from 1. Its byte count
// starts at 1 and may be one past the end, where it read the end of the text.
std::pair<std::size_t, std::size_t> lineAndColumn(const std::string& text, std::size_t byte) {
    const std::size_t at = std::min(byte > 0 ? byte - 1 : 0, text.size());
    const std::string_view before = std::string_view(text).substr(0, at);
    const std::size_t lastBreak = before.rfind('\n');
    const std::size_t line = 1 + std::size_t(std::count(before.begin(), before.end(), '\n'));
    return {line, lastBreak == std::string_view::npos ? at + 1 : at - lastBreak};
}

}  // namespace

// The identifiers and credentials live in the configuration file, never in code or scenes.
// The key, the user id and the attribution key are not registered fields, so no console
// line or dump can show them; and a file that does not parse is reported by position only,
// since the parser's own message quotes the text it stopped in, which may be a key.
void Velmora_Ids::Awake() {
    const auto path = std::filesystem::path(eng::Assets::root()) / "config" / "ads.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    nlohmann::json cfg;
    try {
        cfg = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        auto [line, column] = lineAndColumn(text, e.byte);
        eng::Debug::LogError(
            fmt::format("{}:{}:{}: not valid JSON; the ad identifiers keep their defaults",
                        path.string(), line, column));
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
