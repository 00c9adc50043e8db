#pragma once
// The ad-mediation service: full-screen formats (interstitial, rewarded, app-open) that load,
// report ready and show; banner and MREC views that load and refresh themselves. Every
// notification arrives through the dispatcher, some frames after the request.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/core/math.h"
#include "platform/sdk/dispatch.h"

namespace eng::sdk {

#define ENG_AD_POSITIONS(X) \
    X(TopLeft)              \
    X(TopCenter)            \
    X(TopRight)             \
    X(Centered)             \
    X(CenterLeft)           \
    X(CenterRight)          \
    X(BottomLeft)           \
    X(BottomCenter)         \
    X(BottomRight)
ENG_ENUM(BannerPosition, ENG_AD_POSITIONS)
ENG_ENUM(AdViewPosition, ENG_AD_POSITIONS)

// Each format with the code AdInfo::adFormat carries; the console writes the lower-case
// name ("interstitial", "appopen").
#define ENG_AD_FORMATS(X)    \
    X(Interstitial, "INTER") \
    X(Rewarded, "REWARDED")  \
    X(Banner, "BANNER")      \
    X(Mrec, "MREC")          \
    X(AppOpen, "APPOPEN")
ENG_ENUM(AdFormat, ENG_AD_FORMATS)
std::string_view adFormatCode(AdFormat f);

struct AdInfo {
    std::string adUnitIdentifier;
    std::string adFormat;
    std::string networkName;
    std::string networkPlacement;
    double revenue = 0;  // USD for this impression
};

struct ErrorInfo {
    int code = 0;
    std::string message;
};

struct Reward {
    std::string label;
    int amount = 0;
};

using AdEvent = Signal<const std::string&, const AdInfo&>;  // unit id, ad
using AdLoadFailedEvent = Signal<const std::string&, const ErrorInfo&>;
using AdDisplayFailedEvent = Signal<const std::string&, const ErrorInfo&, const AdInfo&>;
using AdRewardEvent = Signal<const std::string&, const Reward&, const AdInfo&>;

struct FullscreenAdEvents {
    AdEvent loaded;
    AdLoadFailedEvent loadFailed;
    AdEvent displayed;
    AdEvent clicked;
    AdEvent hidden;
    AdDisplayFailedEvent displayFailed;
    AdEvent revenuePaid;
    void clear();
};
struct RewardedAdEvents : FullscreenAdEvents {
    AdRewardEvent rewardReceived;  // always before hidden of the same ad
    void clear();
};
struct AdViewEvents {
    AdEvent loaded;
    AdLoadFailedEvent loadFailed;
    AdEvent clicked;
    AdEvent revenuePaid;
    AdEvent expanded;
    AdEvent collapsed;
    void clear();
};

class AdMediationSdk {
public:
    virtual ~AdMediationSdk() = default;

    virtual void setSdkKey(const std::string& key) = 0;
    virtual void setUserId(const std::string& userId) = 0;
    // Raises `initialized` when done.
    virtual void initialize() = 0;
    virtual bool isInitialized() const = 0;

    virtual void loadInterstitial(const std::string& unitId) = 0;
    virtual bool isInterstitialReady(const std::string& unitId) const = 0;
    virtual void showInterstitial(const std::string& unitId) = 0;

    virtual void loadRewardedAd(const std::string& unitId) = 0;
    virtual bool isRewardedAdReady(const std::string& unitId) const = 0;
    virtual void showRewardedAd(const std::string& unitId) = 0;

    virtual void loadAppOpenAd(const std::string& unitId) = 0;
    virtual bool isAppOpenAdReady(const std::string& unitId) const = 0;
    virtual void showAppOpenAd(const std::string& unitId) = 0;

    // A created banner or MREC loads and refreshes by itself; it is on screen only between
    // show and hide.
    virtual void createBanner(const std::string& unitId, BannerPosition position) = 0;
    virtual void setBannerBackgroundColor(const std::string& unitId, Color color) = 0;
    virtual void showBanner(const std::string& unitId) = 0;
    virtual void hideBanner(const std::string& unitId) = 0;

    virtual void createMRec(const std::string& unitId, AdViewPosition position) = 0;
    virtual void showMRec(const std::string& unitId) = 0;
    virtual void hideMRec(const std::string& unitId) = 0;

    Signal<> initialized;
    FullscreenAdEvents interstitialEvents;
    RewardedAdEvents rewardedEvents;
    FullscreenAdEvents appOpenEvents;
    AdViewEvents bannerEvents;
    AdViewEvents mrecEvents;
    void clearHandlers();
};

// How the next rewarded ad shown ends; after one show it goes back to Earned.
#define ENG_REWARD_OUTCOMES(X) X(Earned) X(Skipped) X(DisplayFail)
ENG_ENUM(RewardOutcome, ENG_REWARD_OUTCOMES)

#define ENG_FILL_MODES(X) X(All) X(None) X(Fraction)
ENG_ENUM(FillMode, ENG_FILL_MODES)

class StandInMediation : public AdMediationSdk {
public:
    StandInMediation();

    void setSdkKey(const std::string& key) override;
    void setUserId(const std::string& userId) override;
    void initialize() override;
    bool isInitialized() const override { return initialized_; }

    void loadInterstitial(const std::string& unitId) override;
    bool isInterstitialReady(const std::string& unitId) const override;
    void showInterstitial(const std::string& unitId) override;
    void loadRewardedAd(const std::string& unitId) override;
    bool isRewardedAdReady(const std::string& unitId) const override;
    void showRewardedAd(const std::string& unitId) override;
    void loadAppOpenAd(const std::string& unitId) override;
    bool isAppOpenAdReady(const std::string& unitId) const override;
    void showAppOpenAd(const std::string& unitId) override;

    void createBanner(const std::string& unitId, BannerPosition position) override;
    void setBannerBackgroundColor(const std::string& unitId, Color color) override;
    void showBanner(const std::string& unitId) override;
    void hideBanner(const std::string& unitId) override;
    void createMRec(const std::string& unitId, AdViewPosition position) override;
    void showMRec(const std::string& unitId) override;
    void hideMRec(const std::string& unitId) override;

    // ---- controls ----
    // Settings back to defaults, every unit and queued answer of this instance forgotten,
    // handlers removed.
    void resetDefaults();
    // fraction is the share of loads that fill, used with FillMode::Fraction.
    void setFill(AdFormat f, FillMode mode, double fraction = 1.0);
    FillMode fillMode(AdFormat f) const;
    double fillFraction(AdFormat f) const;
    void failNextLoads(AdFormat f, int n);
    int pendingFailures(AdFormat f) const;
    void setSeed(std::uint32_t seed) { rng_.seed(seed); }
    void setNextRewardOutcome(RewardOutcome o) { nextReward_ = o; }
    RewardOutcome nextRewardOutcome() const { return nextReward_; }
    // Every show of this full-screen format fails to display while set.
    void setDisplayFails(AdFormat f, bool fails);
    void setShowSeconds(double s);  // how long a full-screen ad stays up, real time
    double showSeconds() const { return showSeconds_; }
    void setRevenue(double usd);
    double revenue() const { return revenue_; }
    void setRefreshSeconds(double s) { refreshSeconds_ = s; }
    void setRetrySeconds(double s) { retrySeconds_ = s; }
    // The player taps the ad: `clicked` of its format arrives next frame.
    bool click(const std::string& unitId);
    // A shown full-screen ad's time is up once it has been on the screen for showSeconds:
    // only then has a rewarded ad earned its reward (`rewardReceived` comes at that moment).
    // The ad then closes itself, unless it waits for close(), as it does for a player at
    // the window.
    void setWaitsForClose(bool waits) { waitsForClose_ = waits; }
    // The player closes the unit's full-screen ad now; `hidden` arrives next frame. Before
    // its time is up, a rewarded ad is skipped: no reward. False when it shows no such ad.
    bool close(const std::string& unitId);
    // Real seconds until the shown ad's time is up; 0 once it is, or when nothing shows.
    double secondsLeft(const std::string& unitId) const;

    // ---- queries ----
    bool isShowing(AdFormat f) const;  // a full-screen ad up, or a view visible
    bool isShowing(const std::string& unitId) const;
    bool isReady(AdFormat f) const;  // some unit of the format has an ad to show
    // Every unit made so far (the window draws the ones that show).
    std::vector<std::string> units() const;
    std::optional<AdFormat> formatOf(const std::string& unitId) const;
    int loadRequests(const std::string& unitId) const;
    int impressions(const std::string& unitId) const;  // paid impressions so far
    std::optional<BannerPosition> bannerPosition(const std::string& unitId) const;
    std::optional<AdViewPosition> mrecPosition(const std::string& unitId) const;
    std::optional<Color> backgroundColor(const std::string& unitId) const;
    // The key is kept for the real service's sake; never log it.
    const std::string& sdkKey() const { return sdkKey_; }
    const std::string& userId() const { return userId_; }
    int initializeCalls() const { return initializeCalls_; }

    static constexpr int kInitFrames = 2;
    static constexpr int kLoadFrames = 2;
    static constexpr double kDefaultShowSeconds = 2.0;
    static constexpr double kDefaultRevenue = 0.0015;
    static constexpr double kDefaultRefreshSeconds = 30.0;
    static constexpr double kDefaultRetrySeconds = 10.0;
    static constexpr int kNoFillCode = 204;
    static constexpr int kDisplayFailCode = -23;

private:
    // Closing: off the screen, its `hidden` on the way.
    enum class State { Idle, Loading, Ready, Showing, Closing };
    struct Unit {
        AdFormat format = AdFormat::Interstitial;
        State state = State::Idle;
        int loadRequests = 0;
        int impressions = 0;
        // full-screen: each show gets a number, so a closed show's timer finds itself stale
        std::uint64_t showGen = 0;
        std::optional<double> upAt;  // when the shown ad's time is up, on the dispatcher clock
        // views
        bool created = false, visible = false, hasAd = false, paid = false;
        std::uint64_t refreshGen = 0;
        BannerPosition bannerPos = BannerPosition::BottomCenter;
        AdViewPosition mrecPos = AdViewPosition::Centered;
        std::optional<Color> background;
    };
    struct FormatSettings {
        FillMode mode = FillMode::All;
        double fraction = 1.0;
        int failNext = 0;
        bool displayFails = false;
    };

    // The unit, made on first use; nullptr (logged) when the id belongs to another format.
    Unit* unit(const std::string& id, AdFormat f);
    const Unit* find(const std::string& id) const;
    AdInfo info(const std::string& id, AdFormat f) const;
    bool decideFill(AdFormat f);
    FullscreenAdEvents& fullscreenEvents(AdFormat f);
    AdViewEvents& viewEvents(AdFormat f);

    void load(const std::string& id, AdFormat f);
    bool ready(const std::string& id, AdFormat f) const;
    void show(const std::string& id, AdFormat f);
    Unit* showing(const std::string& id, std::uint64_t gen);
    void timeUp(const std::string& id, AdFormat f, RewardOutcome outcome, std::uint64_t gen);
    // Off the screen now, `hidden` after that many frames (0: at once).
    void closeShow(const std::string& id, AdFormat f, int frames);

    void createView(const std::string& id, AdFormat f);
    void loadView(const std::string& id, AdFormat f);
    void showView(const std::string& id, AdFormat f);
    void hideView(const std::string& id, AdFormat f);
    void payView(const std::string& id, AdFormat f);
    void scheduleRefresh(const std::string& id, AdFormat f);

    void after(int frames, std::function<void()> fn);
    void afterReal(double seconds, std::function<void()> fn);

    CallbackOwner alive_;
    std::map<std::string, Unit> units_;
    std::map<AdFormat, FormatSettings> settings_;
    std::mt19937 rng_{1};
    RewardOutcome nextReward_ = RewardOutcome::Earned;
    double showSeconds_ = kDefaultShowSeconds;
    double revenue_ = kDefaultRevenue;
    double refreshSeconds_ = kDefaultRefreshSeconds;
    double retrySeconds_ = kDefaultRetrySeconds;
    bool waitsForClose_ = false;
    std::string sdkKey_, userId_;
    bool initialized_ = false;
    int initializeCalls_ = 0;
};

// The service the game talks to: the stand-in unless another was installed.
AdMediationSdk& Mediation();
// nullptr puts the stand-in back. The caller keeps ownership.
void setMediation(AdMediationSdk* impl);
StandInMediation& MediationStandIn();

}  // namespace eng::sdk
