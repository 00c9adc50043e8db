/*
 * Simulates a mobile-ads SDK without contacting any ad network, and lets a console command choose
 * whether its start-up succeeds. Start-up and the inspector both answer later through the frame
 * dispatcher, and share the initialized flag that a successful start sets. Callers reach the
 * service through a slot that setMobileAds can fill with another implementation.
 */
#include "platform/sdk/mobile_ads.h"

#include "platform/core/commands.h"
#include "platform/sdk/dispatch.h"

namespace eng::sdk {

InitializationStatus StandInMobileAds::standardStatus() {
    InitializationStatus s;
    s.adapterStatusMap["StandInAdapter"] = {AdapterState::Ready, "Stand-in network ready", 12};
    s.adapterStatusMap["ExtraAdapter"] = {AdapterState::NotReady, "Timed out", 0};
    return s;
}

void StandInMobileAds::initialize(Callback<std::optional<InitializationStatus>> done) {
    ++initializeCalls_;
    dispatcher().afterFrames(kInitFrames, alive_, [this, done = std::move(done)] {
        std::optional<InitializationStatus> status;
        // Read when the delayed callback runs, so a switch flipped during the wait still decides
        // the result. A failure leaves initialized_ as it was.
        if (initSucceeds_) {
            initialized_ = true;
            status = standardStatus();
        }
        if (done) done(std::move(status));
    });
}

void StandInMobileAds::openAdInspector(Callback<std::optional<AdInspectorError>> done) {
    dispatcher().afterFrames(2, alive_, [this, done = std::move(done)] {
        std::optional<AdInspectorError> error;
        // A forced message wins even after a successful start. Otherwise, opening the inspector in
        // the same frame as the first initialize() reports an error: it answers after 2 frames,
        // start-up after 3.
        if (inspectorError_)
            error = AdInspectorError{*inspectorError_};
        else if (!initialized_)
            error = AdInspectorError{"Mobile ads are not initialized"};
        if (done) done(std::move(error));
    });
}

void StandInMobileAds::resetDefaults() {
    alive_.renew();
    pauseOnBackground_ = false;
    eventsOnMain_ = false;
    initSucceeds_ = true;
    initialized_ = false;
    initializeCalls_ = 0;
    inspectorError_.reset();
}

using MobileAdsSlot = ServiceSlot<MobileAdsSdk, StandInMobileAds>;
StandInMobileAds& MobileAdsStandIn() { return MobileAdsSlot::standIn(); }
MobileAdsSdk& MobileAds() { return MobileAdsSlot::get(); }
void setMobileAds(MobileAdsSdk* impl) { MobileAdsSlot::install(impl); }

// ---- console ----------------------------------------------------------------------------------

namespace {
CommandResult mobileAdsCommand(const CommandArgs& a) {
    if (a.size() == 2 && a[0] == "init" && (a[1] == "ok" || a[1] == "fail")) {
        MobileAdsStandIn().setInitSucceeds(a[1] == "ok");
        return CommandResult::ok();
    }
    return CommandResult::usage("mobileads init ok|fail");
}
}  // namespace

REGISTER_COMMAND("mobileads", "init ok|fail: whether the stand-in mobile-ads start-up succeeds",
                 mobileAdsCommand);

}  // namespace eng::sdk
