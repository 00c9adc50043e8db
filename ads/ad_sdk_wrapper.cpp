/*
 * Starts the consent, attribution, mediation and analytics services, then runs the ad formats on
 * top of mediation events. wait() drives the start-up, using isInisilized to skip steps already
 * taken, and the mediation service's initialized event leads to onMediationInitialized, which
 * subscribes the handlers and requests the first ads. From then on the handlers keep things
 * moving: a closed full-screen ad loads its successor, and a paid impression goes both to
 * analytics and to attribution. Rewarded ads also share Skip and Actionreward between the show
 * call and the later events. Unit identifiers are read from Ids when they are needed, so that
 * object has to be filled before start-up.
 */
#include "ads/ad_sdk_wrapper.h"

#include <cmath>

#include "ads/ad_ids.h"
#include "ads/ad_service.h"
#include "ads/analytics_wrapper.h"
#include "ads/consent.h"
#include "ads/shield.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/saturating.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/attribution.h"
#include "platform/services/services.h"

namespace gearloft {
using namespace eng;
namespace sdk = eng::sdk;

// Invoke looks up "LoadInterstitial" and "LoadRewardedAd" by these registered names, so renaming
// either method means changing its entry here and the string in its load-failure handler.
// ShowRewardedAd has no entry because it takes a callback; Velmora_AdManager registers an action
// that passes a null one instead.
REGISTER(Velmora_QuillonAdManager)
    .FIELD(BannerColor)
    .FIELD(Ids)
    .FIELD(AdManager)
    .FIELD(Analytics)
    .FIELD(Consent)
    .FIELD(Skip)
    .FIELD(Intertial_retryAttempt)
    .FIELD(isInisilized)
    .FIELD(Rewarded_retryAttempt)
    .method("wait", &Velmora_QuillonAdManager::wait)
    .method("Load_All_SDKS", &Velmora_QuillonAdManager::Load_All_SDKS)
    .method("Initilize_Solar_SDK", &Velmora_QuillonAdManager::Initilize_Solar_SDK)
    .method("InitializeInterstitialAds", &Velmora_QuillonAdManager::InitializeInterstitialAds)
    .method("InitializeRewardedAds", &Velmora_QuillonAdManager::InitializeRewardedAds)
    .method("Initialize_MainMenu_BannerAds",
            &Velmora_QuillonAdManager::Initialize_MainMenu_BannerAds)
    .method("Initialize_GamePlay_BannerAds",
            &Velmora_QuillonAdManager::Initialize_GamePlay_BannerAds)
    .method("InitializeMRecAds", &Velmora_QuillonAdManager::InitializeMRecAds)
    .method("InitializeAppOpenAds", &Velmora_QuillonAdManager::InitializeAppOpenAds)
    .method("LoadInterstitial", &Velmora_QuillonAdManager::LoadInterstitial)
    .method("LoadRewardedAd", &Velmora_QuillonAdManager::LoadRewardedAd)
    .method("Show_MainMenu_BannerAd", &Velmora_QuillonAdManager::Show_MainMenu_BannerAd)
    .method("Hide_MainMenu_BannerAd", &Velmora_QuillonAdManager::Hide_MainMenu_BannerAd)
    .method("Show_GamePlay_BannerAd", &Velmora_QuillonAdManager::Show_GamePlay_BannerAd)
    .method("Hide_GamePlay_BannerAd", &Velmora_QuillonAdManager::Hide_GamePlay_BannerAd)
    .method("ShowIntertitialAd", &Velmora_QuillonAdManager::ShowIntertitialAd)
    .method("ShowMRECAd", &Velmora_QuillonAdManager::ShowMRECAd)
    .method("HideMRECAd", &Velmora_QuillonAdManager::HideMRECAd)
    .method("ShowAppOpenAd", &Velmora_QuillonAdManager::ShowAppOpenAd);

namespace {
// Attribution ad-type codes.
constexpr int kTypeRewarded = 1, kTypeAppOpen = 2, kTypeInterstitial = 3, kTypeBanner = 5,
              kTypeMrec = 10;

// Goes through Required with the field's name, where optional references such as AdManager are
// merely tested and skipped. The result refers to the Velmora_Ids object itself, so strings taken
// from it stay valid only while that object lives.
const Velmora_Ids& idsOf(const Ref<Velmora_Ids>& ids) { return Required(ids, "Ids"); }
}  // namespace

// Two to the power of the failure count, with the count capped at 6: 1 gives 2 s, 3 gives 8 s, 6
// gives 64 s, and 50 still gives 64 s. The cap keeps a long offline spell from stretching the wait
// without limit.
float Velmora_QuillonAdManager::retryDelay(int failures) {
    return std::pow(2.0f, float(std::min(failures, 6)));
}

// Makes the banner background fully transparent while keeping the scene's red, green and blue.
// initializeBanner reads the colour when it creates a banner, so this has to run before mediation
// reports that it is initialized.
void Velmora_QuillonAdManager::Start() { BannerColor.a = 0; }

// Can be called repeatedly: each step is guarded by its own flag, so a later call takes up only
// what is outstanding. Offline it returns before touching any flag, and the caller has to try
// again, as Velmora_AdManager::Retry does.
void Velmora_QuillonAdManager::wait() {
    if (!Application::internetReachable()) return;
    // Velmora_AdManager sets this flag before calling, but Load_All_SDKS arrives here without
    // doing so.
    if (!isInisilized[0]) isInisilized[0] = true;
    // Flag 1 is not set in this method, so the request is repeated on later calls for as long as
    // the flag stays false.
    if (!isInisilized[1] && Consent) Consent->InisilizeAdmob();
    if (!isInisilized[2]) {
        // Shielded on its own, apart from the mediation calls below, because it needs Ids through
        // Required while mediation can go ahead without it.
        Shielded([&] { Initilize_Solar_SDK(); });
        auto& m = sdk::Mediation();
        // Subscribed before initialize() so the notification cannot come before there is a
        // listener for it.
        m.initialized.AddListener(this, [this] { onMediationInitialized(); });
        // A missing Ids reference does not stop start-up here; blank values are passed on in its
        // place.
        const Velmora_Ids* ids = Ids.get();
        m.setSdkKey(ids ? ids->Applovin_Max_SDKKey : std::string());
        m.setUserId(ids ? ids->Applovin_Max_UserId : std::string());
        m.initialize();
        // Set as soon as the request is made, not when mediation answers. It keeps a second wait()
        // from adding the initialized listener again, which would run the whole ad set-up twice.
        isInisilized[2] = true;
    }
    // Velmora_QuillonAnalytics::startUp sets flag 3 once it finishes. If its dependency check
    // fails the flag stays false, and the next wait() asks again.
    if (!isInisilized[3] && Analytics) Analytics->InIt();
}

void Velmora_QuillonAdManager::Load_All_SDKS() { wait(); }

// Hands the attribution service its key twice, first to preInit and then to init along with the
// settings. The key comes from the configuration file through Velmora_Ids::Awake, which must have
// run by now for that value to be used.
void Velmora_QuillonAdManager::Initilize_Solar_SDK() {
    Debug::Log("Start called");
    const std::string& key = idsOf(Ids).Solar_AppKey;
    sdk::Attribution().preInit(key);
    sdk::AttributionConfig config;
    config.debugMode = false;
    config.logEnabled = true;
    // The region and personalization settings are constants; they are not read from the Consent
    // object.
    config.gdprArea = true;
    config.adPersonalizationEnabled = false;
    config.adUserDataEnabled = false;
    config.disableRecordLog = false;
    config.reportingTo2G = false;
    config.remoteConfig.enabled = true;
    config.remoteConfig.mergeType = sdk::MergeType::Default;
    sdk::Attribution().init(key, config);
    Debug::Log("Start finished");
}

// Each step subscribes handlers as well as creating or loading ads, so a second run would stack
// another set of handlers on the same events. Flag 2 in wait() is what limits this to one
// subscription.
void Velmora_QuillonAdManager::onMediationInitialized() {
    InitializeInterstitialAds();
    Initialize_MainMenu_BannerAds();
    Initialize_GamePlay_BannerAds();
    InitializeRewardedAds();
    InitializeMRecAds();
    InitializeAppOpenAds();
}

// ---- interstitial --------------------------------------------------------------------------

void Velmora_QuillonAdManager::InitializeInterstitialAds() {
    // Handlers go in before the first load at the end of this method, so the outcome of that load
    // is already covered.
    auto& ev = sdk::Mediation().interstitialEvents;
    ev.loaded.AddListener(
        this, [this](const std::string&, const sdk::AdInfo&) { Intertial_retryAttempt = 0; });
    // The count goes up before the delay is worked out, so the first failure waits 2 s and the
    // second 4 s. A successful load resets it to 0, which makes the next run of failures start at
    // 2 s again. saturatingAdd holds the count at the largest int instead of overflowing.
    ev.loadFailed.AddListener(this, [this](const std::string&, const sdk::ErrorInfo&) {
        Intertial_retryAttempt = saturatingAdd(Intertial_retryAttempt, 1);
        Invoke("LoadInterstitial", retryDelay(Intertial_retryAttempt));
    });
    ev.displayed.AddListener(this, [](const std::string&, const sdk::AdInfo&) {});
    ev.clicked.AddListener(this, [](const std::string&, const sdk::AdInfo&) {});
    // A shown interstitial is used up, so closing it is the moment to fetch the next one.
    ev.hidden.AddListener(this,
                          [this](const std::string&, const sdk::AdInfo&) { LoadInterstitial(); });
    // A display failure reloads at once and leaves the retry count alone; back-off applies only to
    // failed loads.
    ev.displayFailed.AddListener(this, [this](const std::string&, const sdk::ErrorInfo&,
                                              const sdk::AdInfo&) { LoadInterstitial(); });
    // The same impression goes to two services: OnAdRevenuePaidEvent logs it for analytics, and
    // the Revenue method sends it to attribution with the interstitial type code.
    ev.revenuePaid.AddListener(this, [this](const std::string& unit, const sdk::AdInfo& info) {
        OnAdRevenuePaidEvent(unit, info);
        Revenue_SolarEngine_Intertial(info);
    });
    LoadInterstitial();
}

void Velmora_QuillonAdManager::LoadInterstitial() {
    sdk::Mediation().loadInterstitial(idsOf(Ids).Applovin_Intertial_adUnitId);
}

// Does nothing when no ad is ready. It need not request one, because the load, close and failure
// handlers already keep a request going.
void Velmora_QuillonAdManager::ShowIntertitialAd() {
    const std::string& unit = idsOf(Ids).Applovin_Intertial_adUnitId;
    if (sdk::Mediation().isInterstitialReady(unit)) sdk::Mediation().showInterstitial(unit);
}

// ---- rewarded ------------------------------------------------------------------------------

void Velmora_QuillonAdManager::InitializeRewardedAds() {
    // Skip carries the result from one event to another. It starts true, rewardReceived turns it
    // false, and hidden reads it to choose between paying and reporting a skip. Payment therefore
    // depends on rewardReceived arriving before hidden.
    auto& ev = sdk::Mediation().rewardedEvents;
    ev.loaded.AddListener(
        this, [this](const std::string&, const sdk::AdInfo&) { Rewarded_retryAttempt = 0; });
    ev.loadFailed.AddListener(this, [this](const std::string&, const sdk::ErrorInfo&) {
        Rewarded_retryAttempt = saturatingAdd(Rewarded_retryAttempt, 1);
        Invoke("LoadRewardedAd", retryDelay(Rewarded_retryAttempt));
    });
    ev.displayed.AddListener(this, [](const std::string&, const sdk::AdInfo&) {});
    ev.clicked.AddListener(this, [](const std::string&, const sdk::AdInfo&) {});
    ev.displayFailed.AddListener(
        this, [this](const std::string&, const sdk::ErrorInfo&, const sdk::AdInfo&) {
            // Requests a replacement first, then has the ad manager tell the player through its
            // no-video pop-up.
            LoadRewardedAd();
            if (AdManager) AdManager->Reward_For_Applovin_Rewarded_AD_Failed();
        });
    ev.rewardReceived.AddListener(
        this, [this](const std::string&, const sdk::Reward&, const sdk::AdInfo&) {
            Debug::Log("Used Gets a Reward");
            Skip = false;
        });
    // The reward is paid when the ad closes, never when it is earned.
    ev.hidden.AddListener(this, [this](const std::string&, const sdk::AdInfo&) {
        if (Skip) {
            if (AdManager) AdManager->Reward_For_Applovin_Rewarded_AD_Skipped();
            Debug::Log("Ad has been Skipped");
        } else {
            // Actionreward is passed by value and stays stored here until the next ShowRewardedAd
            // replaces it. It may be null, which the ad manager checks before calling it.
            if (AdManager) AdManager->Reward_For_Applovin_Rewarded_AD(Actionreward);
            Debug::Log("Ad has been Closed");
            // Back to unearned for the next ad; without this, one earned reward would make later
            // skipped ads pay too.
            Skip = true;
        }
        LoadRewardedAd();
    });
    ev.revenuePaid.AddListener(this, [this](const std::string& unit, const sdk::AdInfo& info) {
        OnAdRevenuePaidEvent(unit, info);
        Revenue_SolarEngine_Rewarded(info);
    });
    LoadRewardedAd();
}

void Velmora_QuillonAdManager::LoadRewardedAd() {
    sdk::Mediation().loadRewardedAd(idsOf(Ids).Applovin_Rewarded_adUnitId);
}

// When no ad is ready the callback is dropped and the previously stored one is left as it was, so
// the caller gets no reward and no notice from here.
void Velmora_QuillonAdManager::ShowRewardedAd(Callback<> Action) {
    const std::string& unit = idsOf(Ids).Applovin_Rewarded_adUnitId;
    if (!sdk::Mediation().isRewardedAdReady(unit)) return;
    sdk::Mediation().showRewardedAd(unit);
    Actionreward = std::move(Action);
    if (Velmora_AdManager::Instance) Velmora_AdManager::Instance->Applovin_Hide_MREC_Ad();
}

// ---- banners and MREC ----------------------------------------------------------------------

void Velmora_QuillonAdManager::Initialize_MainMenu_BannerAds() {
    initializeBanner(idsOf(Ids).Applovin_MainMenu_Banner_adUnitId, "I have a MainMenuBanner Ad");
}

void Velmora_QuillonAdManager::Initialize_GamePlay_BannerAds() {
    initializeBanner(idsOf(Ids).Applovin_GamePlay_Banner_adUnitId, "I have a GameplayBanner Ad");
}

// Creates one banner and subscribes handlers for it. The unit is captured by value because the
// handlers outlive this call. loadedLine is captured as a bare pointer, so callers must pass text
// that lasts as long as the handlers, as the string literals above do.
void Velmora_QuillonAdManager::initializeBanner(const std::string& unit, const char* loadedLine) {
    auto& m = sdk::Mediation();
    m.createBanner(
        unit, AdManager ? AdManager->ApplovinBannerPositions : sdk::BannerPosition::BottomCenter);
    m.setBannerBackgroundColor(unit, BannerColor);
    // Both banners share one set of notifications: each unit answers only for itself, so a
    // paid impression is reported once.
    auto& ev = m.bannerEvents;
    ev.loaded.AddListener(this, [unit, loadedLine](const std::string& u, const sdk::AdInfo&) {
        if (u == unit) Debug::Log(loadedLine);
    });
    ev.loadFailed.AddListener(this, [](const std::string&, const sdk::ErrorInfo&) {});
    ev.clicked.AddListener(this, [](const std::string&, const sdk::AdInfo&) {});
    ev.revenuePaid.AddListener(this, [this, unit](const std::string& u, const sdk::AdInfo& info) {
        if (u != unit) return;
        OnAdRevenuePaidEvent(u, info);
        Revenue_SolarEngine_Banner(info);
    });
    ev.expanded.AddListener(this, [](const std::string&, const sdk::AdInfo&) {});
    ev.collapsed.AddListener(this, [](const std::string&, const sdk::AdInfo&) {});
}

void Velmora_QuillonAdManager::InitializeMRecAds() {
    const std::string unit = idsOf(Ids).Applovin_Mrec_adUnitId;
    auto& m = sdk::Mediation();
    m.createMRec(unit,
                 AdManager ? AdManager->ApplovinMRECPositions : sdk::AdViewPosition::Centered);
    auto& ev = m.mrecEvents;
    ev.loaded.AddListener(this, [](const std::string&, const sdk::AdInfo&) {});
    ev.loadFailed.AddListener(this, [](const std::string&, const sdk::ErrorInfo&) {});
    ev.clicked.AddListener(this, [](const std::string&, const sdk::AdInfo&) {});
    // No comparison of unit identifiers here, unlike the banners: a single MREC unit is created,
    // so its events are subscribed once.
    ev.revenuePaid.AddListener(this, [this](const std::string& u, const sdk::AdInfo& info) {
        OnAdRevenuePaidEvent(u, info);
        Revenue_SolarEngine_MREC(info);
    });
    ev.expanded.AddListener(this, [](const std::string&, const sdk::AdInfo&) {});
    ev.collapsed.AddListener(this, [](const std::string&, const sdk::AdInfo&) {});
}

// Hides the other banner first, since both are created at the same screen position.
// Show_GamePlay_BannerAd does the same in reverse, so showing either one replaces the other.
void Velmora_QuillonAdManager::Show_MainMenu_BannerAd() {
    sdk::Mediation().hideBanner(idsOf(Ids).Applovin_GamePlay_Banner_adUnitId);
    sdk::Mediation().showBanner(idsOf(Ids).Applovin_MainMenu_Banner_adUnitId);
}
void Velmora_QuillonAdManager::Hide_MainMenu_BannerAd() {
    sdk::Mediation().hideBanner(idsOf(Ids).Applovin_MainMenu_Banner_adUnitId);
}
void Velmora_QuillonAdManager::Show_GamePlay_BannerAd() {
    sdk::Mediation().hideBanner(idsOf(Ids).Applovin_MainMenu_Banner_adUnitId);
    sdk::Mediation().showBanner(idsOf(Ids).Applovin_GamePlay_Banner_adUnitId);
}
void Velmora_QuillonAdManager::Hide_GamePlay_BannerAd() {
    sdk::Mediation().hideBanner(idsOf(Ids).Applovin_GamePlay_Banner_adUnitId);
}
void Velmora_QuillonAdManager::ShowMRECAd() {
    sdk::Mediation().showMRec(idsOf(Ids).Applovin_Mrec_adUnitId);
}
void Velmora_QuillonAdManager::HideMRECAd() {
    sdk::Mediation().hideMRec(idsOf(Ids).Applovin_Mrec_adUnitId);
}

// ---- app-open --------------------------------------------------------------------------------

void Velmora_QuillonAdManager::InitializeAppOpenAds() {
    auto& m = sdk::Mediation();
    m.loadAppOpenAd(idsOf(Ids).AppOpen_adUnitId);
    // Brings back the main-menu banner that ShowAppOpenAd hid, and requests the next ad. No
    // load-failure handler is subscribed for this format; a failed load is asked for again when
    // ShowAppOpenAd finds nothing ready.
    m.appOpenEvents.hidden.AddListener(this, [this](const std::string&, const sdk::AdInfo&) {
        sdk::Mediation().loadAppOpenAd(idsOf(Ids).AppOpen_adUnitId);
        Show_MainMenu_BannerAd();
    });
    m.appOpenEvents.revenuePaid.AddListener(this,
                                            [this](const std::string& u, const sdk::AdInfo& info) {
                                                OnAdRevenuePaidEvent(u, info);
                                                Revenue_SolarEngine_AppOpen(info);
                                            });
}

void Velmora_QuillonAdManager::ShowAppOpenAd() {
    auto& m = sdk::Mediation();
    const std::string& unit = idsOf(Ids).AppOpen_adUnitId;
    if (m.isAppOpenAdReady(unit)) {
        Hide_MainMenu_BannerAd();
        m.showAppOpenAd(unit);
    } else {
        // Nothing to show this time, so request an ad for a later call and leave the player with
        // the main-menu banner.
        m.loadAppOpenAd(unit);
        Show_MainMenu_BannerAd();
    }
    // Needed for the branch that shows an ad, which hides only the main-menu banner; in the other
    // branch Show_MainMenu_BannerAd has already hidden this one.
    Hide_GamePlay_BannerAd();
}

// ---- revenue -----------------------------------------------------------------------------------

void Velmora_QuillonAdManager::OnAdRevenuePaidEvent(const std::string&, const sdk::AdInfo& adInfo) {
    // Logged on the service directly, whether or not the analytics wrapper has started.
    sdk::Analytics().logEvent("ad_impression", std::vector<sdk::Parameter>{
                                                   {"ad_platform", "AppLovin"},
                                                   {"ad_source", adInfo.networkName},
                                                   {"ad_unit_name", adInfo.adUnitIdentifier},
                                                   {"ad_format", adInfo.adFormat},
                                                   {"value", adInfo.revenue},
                                                   {"currency", "USD"},
                                               });
    // Written for each format that reports revenue, so the wording does not tell which kind of ad
    // was paid.
    Debug::Log("Intertial is working fine here and Firebase event");
}

// Builds the attribution record shared by the five Revenue methods below, which differ only in the
// type code they pass.
void Velmora_QuillonAdManager::reportImpression(const sdk::AdInfo& adInfo, int adType) {
    sdk::ImpressionRecord r;
    r.adNetworkPlatform = adInfo.networkName;
    r.mediationPlatform = "MAX";
    r.adNetworkAppId = std::nullopt;
    r.adNetworkAdId = adInfo.networkPlacement;
    r.adType = adType;
    // Revenue is for a single impression and ecpm is per thousand, so 0.002 becomes 2.0.
    r.ecpm = adInfo.revenue * 1000;
    r.currency = "USD";
    r.isRendered = true;
    sdk::Attribution().trackAdImpression(r);
}

void Velmora_QuillonAdManager::Revenue_SolarEngine_Intertial(const sdk::AdInfo& i) {
    reportImpression(i, kTypeInterstitial);
}
void Velmora_QuillonAdManager::Revenue_SolarEngine_Banner(const sdk::AdInfo& i) {
    reportImpression(i, kTypeBanner);
}
void Velmora_QuillonAdManager::Revenue_SolarEngine_AppOpen(const sdk::AdInfo& i) {
    reportImpression(i, kTypeAppOpen);
}
void Velmora_QuillonAdManager::Revenue_SolarEngine_Rewarded(const sdk::AdInfo& i) {
    reportImpression(i, kTypeRewarded);
}
void Velmora_QuillonAdManager::Revenue_SolarEngine_MREC(const sdk::AdInfo& i) {
    reportImpression(i, kTypeMrec);
}

}  // namespace gearloft
