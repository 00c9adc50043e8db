/*
 * Runs the consent flow from one entry, InisilizeAdmob: ads start at once if they may already be
 * requested, then a consent update is asked for, then a form if ads still may not be requested.
 * GatherConsent starts the scene move on success, and the completion handler starts it on an
 * error, so each answer leads to one move. The static _isInitialized lets the early path and the
 * completion path both ask for the ads service without starting it twice.
 */
#include "ads/consent.h"

#include <fmt/format.h>

#include "ads/ad_sdk_wrapper.h"
#include "ads/ad_service.h"
#include "platform/core/log.h"
#include "platform/core/read_only_field.h"
#include "platform/core/reflection.h"
#include "platform/sdk/consent.h"
#include "platform/sdk/mobile_ads.h"

namespace gearloft {
using namespace eng;

namespace {

// The one way out of the first scene; started on the ad service so it outlives this scene.
void startSceneMove() {
    // Without an ad service there is nothing to run the coroutine, and the first scene stays.
    if (auto ads = Velmora_AdManager::Instance) ads->StartCoroutine(ads->Load(0));
}

// None means success. An error with an empty message still comes back as a value, so callers test
// for presence, not for text.
std::optional<std::string> messageOf(const std::optional<sdk::FormError>& e) {
    if (!e) return std::nullopt;
    return e->message;
}

}  // namespace

REGISTER(Velmora_Consent_Manager)
    // Consent is the SDK's to know; the field is there for the console.
    .field(readOnlyField("CanRequestAds", &Velmora_Consent_Manager::CanRequestAds,
                         "consent comes from the consent SDK"))
    .method("InisilizeAdmob", &Velmora_Consent_Manager::InisilizeAdmob)
    .method("InitializeGoogleMobileAdsConsent",
            &Velmora_Consent_Manager::InitializeGoogleMobileAdsConsent)
    .method("InitializeGoogleMobileAds", &Velmora_Consent_Manager::InitializeGoogleMobileAds)
    .method("OpenAdInspector", &Velmora_Consent_Manager::OpenAdInspector)
    .method("OpenPrivacyOptions", &Velmora_Consent_Manager::OpenPrivacyOptions)
    .method("ResetConsentInformation", &Velmora_Consent_Manager::ResetConsentInformation);

// Asked of the SDK each time and not cached, so the answer can change after an update or a reset.
bool Velmora_Consent_Manager::CanRequestAds() const { return sdk::Consent().canRequestAds(); }

void Velmora_Consent_Manager::InisilizeAdmob() {
    // Both settings are made before either path below can reach initialize.
    sdk::MobileAds().setPauseOnBackground(true);
    sdk::MobileAds().setRaiseAdEventsOnMainThread(true);
    // A returning player's consent lets the ads start before the update comes back.
    if (CanRequestAds()) InitializeGoogleMobileAds();
    // Runs even when ads have just been started; the second request for them then stops at the
    // _isInitialized guard.
    InitializeGoogleMobileAdsConsent();
}

void Velmora_Consent_Manager::InitializeGoogleMobileAdsConsent() {
    Debug::Log("Google Mobile Ads gathering consent.");
    GatherConsent({this, [this](std::optional<std::string> error) {
                       if (error) {
                           Debug::LogError("Failed to gather consent with error: " + *error);
                           // GatherConsent makes no move after an error, so without this a failed
                           // update would leave the player in the first scene.
                           startSceneMove();
                       } else {
                           Debug::Log("Google Mobile Ads consent updated: " +
                                      std::string(enumName(sdk::Consent().consentStatus())));
                       }
                       // Checked after an error too: consent kept from before may still allow ads.
                       if (CanRequestAds()) InitializeGoogleMobileAds();
                   }});
}

// Each answer is tied to this manager: one that comes back after it is gone is dropped.
void Velmora_Consent_Manager::GatherConsent(Callback<std::optional<std::string>> onComplete) {
    Debug::Log("Gathering consent.");
    sdk::RequestParameters params;
    params.tagForUnderAgeOfConsent = false;
    params.debugSettings.debugGeography = sdk::DebugGeography::Disabled;
    params.debugSettings.testDeviceIds.clear();

    // Holds its own copy of onComplete, because the form is answered after GatherConsent has
    // returned.
    auto formDone = [onComplete](std::optional<sdk::FormError> formError) {
        onComplete(messageOf(formError));
        // After a form error the completion handler has started the move.
        if (!formError) startSceneMove();
    };
    auto updated = [this, onComplete, formDone](std::optional<sdk::FormError> error) {
        if (error) {
            onComplete(error->message);
            return;
        }
        // No form is needed here. The move starts before the completion, the reverse of the order
        // in formDone.
        if (CanRequestAds()) {
            startSceneMove();
            onComplete(std::nullopt);
            return;
        }
        sdk::Consent().loadAndShowConsentFormIfRequired({this, formDone});
    };
    sdk::Consent().requestConsentInfoUpdate(params, {this, updated});
}

void Velmora_Consent_Manager::InitializeGoogleMobileAds() {
    // Tests for presence, not for truth: false (pending) and true (done) both stop here.
    if (_isInitialized.has_value()) return;
    // Set before the SDK call, so a second request made while the first is pending is turned away.
    _isInitialized = false;
    Debug::Log("Google Mobile Ads Initializing.");
    // Only statics are touched on completion, so it is safe whatever became of this object.
    sdk::MobileAds().initialize([](std::optional<sdk::InitializationStatus> status) {
        if (!status) {
            Debug::LogError("Google Mobile Ads initialization failed.");
            // Back to none, so a later call may try again; nothing here retries by itself.
            _isInitialized.reset();
            return;
        }
        for (const auto& [name, adapter] : status->adapterStatusMap)
            Debug::Log(
                fmt::format("Adapter {} is {}", name, enumName(adapter.initializationState)));
        // The flag needs both the service and its manager; if either is absent it stays unset, yet
        // start-up still counts as done.
        if (auto ads = Velmora_AdManager::Instance; ads && ads->QuillonAdManager)
            ads->QuillonAdManager->isInisilized[1] = true;
        Debug::Log("Google Mobile Ads initialization complete.");
        Debug::Log(std::string(108, '.'));
        _isInitialized = true;
    });
}

void Velmora_Consent_Manager::OpenAdInspector() {
    Debug::Log("Opening ad Inspector.");
    sdk::MobileAds().openAdInspector([](std::optional<sdk::AdInspectorError> error) {
        if (error)
            Debug::Log("Ad Inspector failed to open with error: " + error->message);
        else
            Debug::Log("Ad Inspector opened successfully.");
    });
}

void Velmora_Consent_Manager::OpenPrivacyOptions() {
    ShowPrivacyOptionsForm([](std::optional<std::string> error) {
        if (error)
            Debug::LogError("Failed to show consent privacy form with error: " + *error);
        else
            Debug::Log("Privacy form opened successfully.");
    });
}

void Velmora_Consent_Manager::ShowPrivacyOptionsForm(
    Callback<std::optional<std::string>> onComplete) {
    Debug::Log("Showing privacy options form.");
    // Tied to this manager, so onComplete is not called if the manager is gone when the form
    // closes.
    sdk::Consent().showPrivacyOptionsForm({this, [onComplete](std::optional<sdk::FormError> error) {
                                               onComplete(messageOf(error));
                                           }});
}

// Leaves _isInitialized alone: an ads service already started is not started again.
void Velmora_Consent_Manager::ResetConsentInformation() { sdk::Consent().reset(); }

}  // namespace gearloft
