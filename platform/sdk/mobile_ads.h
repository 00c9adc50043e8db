#pragma once
// The mobile-ads service that consent gathering starts once ads may be requested.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/events.h"

namespace eng::sdk {

#define ENG_ADAPTER_STATES(X) X(NotReady) X(Ready)
ENG_ENUM(AdapterState, ENG_ADAPTER_STATES)

struct AdapterStatus {
    AdapterState initializationState = AdapterState::NotReady;
    std::string description;
    int latencyMs = 0;
};

struct InitializationStatus {
    std::map<std::string, AdapterStatus> adapterStatusMap;  // adapter name to its status
};

struct AdInspectorError {
    std::string message;
};

class MobileAdsSdk {
public:
    virtual ~MobileAdsSdk() = default;
    virtual void setPauseOnBackground(bool pause) = 0;  // an iOS option: kept, no effect here
    virtual void setRaiseAdEventsOnMainThread(bool onMain) = 0;
    // nullopt: initialisation failed.
    virtual void initialize(Callback<std::optional<InitializationStatus>> done) = 0;
    virtual void openAdInspector(Callback<std::optional<AdInspectorError>> done) = 0;
};

class StandInMobileAds : public MobileAdsSdk {
public:
    void setPauseOnBackground(bool pause) override { pauseOnBackground_ = pause; }
    void setRaiseAdEventsOnMainThread(bool onMain) override { eventsOnMain_ = onMain; }
    void initialize(Callback<std::optional<InitializationStatus>> done) override;
    void openAdInspector(Callback<std::optional<AdInspectorError>> done) override;

    // ---- controls ----
    void resetDefaults();
    void setInitSucceeds(bool ok) { initSucceeds_ = ok; }
    bool initSucceeds() const { return initSucceeds_; }
    // Set: the inspector fails to open with this message.
    void setInspectorError(std::optional<std::string> message) {
        inspectorError_ = std::move(message);
    }
    bool pauseOnBackground() const { return pauseOnBackground_; }
    bool raiseAdEventsOnMainThread() const { return eventsOnMain_; }
    int initializeCalls() const { return initializeCalls_; }
    bool isInitialized() const { return initialized_; }
    // What a successful start reports.
    static InitializationStatus standardStatus();

    static constexpr int kInitFrames = 3;

private:
    CallbackOwner alive_;
    bool pauseOnBackground_ = false;
    bool eventsOnMain_ = false;
    bool initSucceeds_ = true;
    bool initialized_ = false;
    int initializeCalls_ = 0;
    std::optional<std::string> inspectorError_;
};

MobileAdsSdk& MobileAds();
void setMobileAds(MobileAdsSdk* impl);  // nullptr puts the stand-in back
StandInMobileAds& MobileAdsStandIn();

}  // namespace eng::sdk
