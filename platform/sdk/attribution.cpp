/*
 * Simulates the attribution service by writing each call as a JSON line and keeping impressions in
 * memory for checks. The expected order is preInit, init, then trackAdImpression, but calls out of
 * order are recorded with flags rather than refused; only an init without an app key is turned
 * down. An accepted init also answers the attribution callback some frames later. The console
 * check at the end counts kept impressions by ad type.
 */
#include "platform/sdk/attribution.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/core/commands.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/sdk/dispatch.h"

namespace eng::sdk {

namespace {
// An absent map becomes JSON null, so the log can tell "not given" from a map that was given but
// is empty.
nlohmann::json optionalMap(const std::optional<PropertyMap>& m) {
    return m ? nlohmann::json(*m) : nlohmann::json(nullptr);
}
}  // namespace

StandInAttribution::StandInAttribution(std::string file) : file_(std::move(file)) {}

void StandInAttribution::preInit(const std::string& appKey) {
    // Set even for an empty key. init does not require it and only writes it to its own log line.
    preInitialized_ = true;
    detail::appendJsonLine(
        file_, {{"call", "preInit"}, {"appKeySet", !appKey.empty()}, {"t", Time::realClock()}});
}

void StandInAttribution::init(const std::string& appKey, const AttributionConfig& config) {
    // Counts refused calls too, so it can be higher than the number of inits that took effect.
    ++initCalls_;
    const auto& rc = config.remoteConfig;
    // Written before the key is checked, so a refused init still leaves a line, with appKeySet
    // false. The line says whether a key was given, never the key itself.
    detail::appendJsonLine(file_,
                           {{"call", "init"},
                            {"appKeySet", !appKey.empty()},
                            {"preInitialized", preInitialized_},
                            {"debugMode", config.debugMode},
                            {"logEnabled", config.logEnabled},
                            {"gdprArea", config.gdprArea},
                            {"adPersonalizationEnabled", config.adPersonalizationEnabled},
                            {"adUserDataEnabled", config.adUserDataEnabled},
                            {"disableRecordLog", config.disableRecordLog},
                            {"reportingTo2G", config.reportingTo2G},
                            {"attributionCallback", bool(config.attributionCallback)},
                            {"remoteConfig",
                             {{"enabled", rc.enabled},
                              {"mergeType", std::string(enumName(rc.mergeType))},
                              {"customIdProperties", optionalMap(rc.customIdProperties)},
                              {"customIdEventProperties", optionalMap(rc.customIdEventProperties)},
                              {"customIdUserProperties", optionalMap(rc.customIdUserProperties)}}},
                            {"t", Time::realClock()}});
    if (appKey.empty()) {
        Debug::LogError("sdk: attribution init refused: no app key");
        // Leaves initialized_ and config_ as they were, so a failed second init does not undo an
        // earlier good one.
        return;
    }
    initialized_ = true;
    config_ = config;
    if (config.attributionCallback) {
        // The callback runs after this call has returned, when the caller's config may be gone, so
        // the lambda holds its own copy.
        auto cb = config.attributionCallback;
        // Scheduled by each accepted init, so calling init twice with a callback answers twice.
        dispatcher().afterFrames(kCallbackFrames, alive_, [cb] {
            cb(0, PropertyMap{{"attribution", "organic"}});
        });
    }
}

void StandInAttribution::trackAdImpression(const ImpressionRecord& r) {
    // Fixes the initialized state and the time once, so the file line and the kept record agree.
    // An impression tracked before init is kept with initialized false, and a later init does not
    // change it.
    TrackedImpression t{r, initialized_, Time::realClock()};
    detail::appendJsonLine(
        file_, {{"call", "trackAdImpression"},
                {"initialized", t.initialized},
                {"adNetworkPlatform", r.adNetworkPlatform},
                {"mediationPlatform", r.mediationPlatform},
                {"adNetworkAppId",
                 r.adNetworkAppId ? nlohmann::json(*r.adNetworkAppId) : nlohmann::json(nullptr)},
                {"adNetworkAdId", r.adNetworkAdId},
                {"adType", r.adType},
                {"ecpm", r.ecpm},
                {"currency", r.currency},
                {"isRendered", r.isRendered},
                {"customProperties", optionalMap(r.customProperties)},
                {"t", t.t}});
    // The move comes last because the line above still reads t.
    impressions_.push(std::move(t));
}

// Covers only the impressions still in memory; older ones that were dropped are not counted.
std::size_t StandInAttribution::count(int adType) const {
    std::size_t n = 0;
    for (auto& i : impressions_)
        if (i.record.adType == adType) ++n;
    return n;
}

void StandInAttribution::resetDefaults() {
    // The owner given to init's delayed callback is renewed along with the state. The log file
    // keeps its lines.
    alive_.renew();
    preInitialized_ = false;
    initialized_ = false;
    initCalls_ = 0;
    config_.reset();
    impressions_.clear();
}

using AttributionSlot = ServiceSlot<AttributionSdk, StandInAttribution>;
StandInAttribution& AttributionStandIn() { return AttributionSlot::standIn(); }
AttributionSdk& Attribution() { return AttributionSlot::get(); }
void setAttribution(AttributionSdk* impl) { AttributionSlot::install(impl); }

// ---- console ----------------------------------------------------------------------------------

namespace {
CommandResult attributionExpect(const CommandArgs& a) {
    // The size test comes first and guards a[0]. A wrong word, a wrong number of arguments or an
    // ad type that is not a number all end as an empty value, so the one check below covers them.
    auto type = a.size() == 3 && a[0] == "count" ? fromText<int>(a[1]) : std::nullopt;
    auto n = a.size() == 3 ? countFromText(a[2]) : std::nullopt;
    if (!type || !n) return CommandResult::usage("attribution expect count ADTYPE N");
    const auto& sdk = AttributionStandIn();
    size_t actual = sdk.count(*type);
    // The match must be exact: "count 1 2" fails with three impressions of ad type 1 just as it
    // does with one.
    if (actual == size_t(*n)) return CommandResult::ok();
    return CommandResult::failed(
        fmt::format("{} impressions of ad type {}{}", actual, *type,
                    detail::windowNote(sdk.impressions().size(), sdk.impressions().dropped())));
}
}  // namespace

REGISTER_EXPECT("attribution expect", "count ADTYPE N: impression records of that ad type",
                attributionExpect);

}  // namespace eng::sdk
