#pragma once
// The attribution service: told of every paid ad impression. The stand-in keeps the latest
// records in memory and appends each as a JSON line to attribution.jsonl in the data folder. The
// app key is a credential: it is never logged or written out.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/events.h"
#include "platform/core/recent_window.h"

namespace eng::sdk {

#define ENG_MERGE_TYPES(X) X(Default) X(PreferRemote) X(PreferLocal)
ENG_ENUM(MergeType, ENG_MERGE_TYPES)

using PropertyMap = std::map<std::string, std::string>;

struct RemoteConfig {
    bool enabled = false;
    MergeType mergeType = MergeType::Default;
    std::optional<PropertyMap> customIdProperties;
    std::optional<PropertyMap> customIdEventProperties;
    std::optional<PropertyMap> customIdUserProperties;
};

struct AttributionConfig {
    bool debugMode = false;
    bool logEnabled = false;
    bool gdprArea = false;
    bool adPersonalizationEnabled = false;
    bool adUserDataEnabled = false;
    bool disableRecordLog = false;
    bool reportingTo2G = false;  // also report over slow mobile networks
    // Called once the install's attribution is known: code 0 and its fields, or an error code.
    Callback<int, const PropertyMap&> attributionCallback;
    RemoteConfig remoteConfig;
};

struct ImpressionRecord {
    std::string adNetworkPlatform;
    std::string mediationPlatform;
    std::optional<std::string> adNetworkAppId;
    std::string adNetworkAdId;
    int adType = 0;
    double ecpm = 0;
    std::string currency;
    bool isRendered = false;
    std::optional<PropertyMap> customProperties;
};

class AttributionSdk {
public:
    virtual ~AttributionSdk() = default;
    virtual void preInit(const std::string& appKey) = 0;
    virtual void init(const std::string& appKey, const AttributionConfig& config) = 0;
    virtual void trackAdImpression(const ImpressionRecord& record) = 0;
};

struct TrackedImpression {
    ImpressionRecord record;
    bool initialized = false;  // false: tracked before init, which the real service queues
    double t = 0;
};

class StandInAttribution : public AttributionSdk {
public:
    explicit StandInAttribution(std::string file = "attribution.jsonl");

    void preInit(const std::string& appKey) override;
    // An empty key is refused (logged) and leaves the service uninitialised.
    void init(const std::string& appKey, const AttributionConfig& config) override;
    void trackAdImpression(const ImpressionRecord& record) override;

    // ---- controls and queries ----
    void resetDefaults();
    bool preInitialized() const { return preInitialized_; }
    bool initialized() const { return initialized_; }
    int initCalls() const { return initCalls_; }
    const std::optional<AttributionConfig>& config() const { return config_; }
    // The latest kRecordWindow impressions; the file keeps the rest.
    const RecentWindow<TrackedImpression>& impressions() const { return impressions_; }
    std::size_t count(int adType) const;  // within those kept

    static constexpr int kCallbackFrames = 3;
    static constexpr std::size_t kRecordWindow = 1000;

private:
    std::string file_;
    CallbackOwner alive_;
    bool preInitialized_ = false;
    bool initialized_ = false;
    int initCalls_ = 0;
    std::optional<AttributionConfig> config_;
    RecentWindow<TrackedImpression> impressions_{kRecordWindow};
};

AttributionSdk& Attribution();
void setAttribution(AttributionSdk* impl);  // nullptr puts the stand-in back
StandInAttribution& AttributionStandIn();

}  // namespace eng::sdk
