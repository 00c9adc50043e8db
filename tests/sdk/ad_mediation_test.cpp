#include "platform/sdk/ad_mediation.h"

#include <gmock/gmock.h>

#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "tests/sdk/sdk_fixture.h"

using namespace eng;
using namespace eng::sdk;
using ::testing::ElementsAre;

namespace {

// Every notification as "<event> <unit>", in arrival order.
struct Recorder {
    // Notifications since the last take(), across all formats, so the order between different
    // units can be checked too.
    std::vector<std::string> got;
    // A copy of the info from each revenue event. take() does not clear it, so index 0 stays the
    // first payment of the test.
    std::vector<AdInfo> revenue;

    // Hooks up the events that the three full-screen formats share. The listeners hold a pointer
    // to this Recorder, so it has to stay in place while ads can still report.
    void full(FullscreenAdEvents& e) {
        e.loaded.AddListener([this](auto& u, auto&) { got.push_back("loaded " + u); });
        // The error code goes into the text for full-screen formats only; a failed banner or MREC
        // is recorded without one.
        e.loadFailed.AddListener([this](auto& u, auto& err) {
            got.push_back("loadFailed " + u + " " + std::to_string(err.code));
        });
        e.displayed.AddListener([this](auto& u, auto&) { got.push_back("displayed " + u); });
        e.clicked.AddListener([this](auto& u, auto&) { got.push_back("clicked " + u); });
        e.hidden.AddListener([this](auto& u, auto&) { got.push_back("hidden " + u); });
        e.displayFailed.AddListener(
            [this](auto& u, auto&, auto&) { got.push_back("displayFailed " + u); });
        e.revenuePaid.AddListener([this](auto& u, auto& info) {
            got.push_back("revenue " + u);
            revenue.push_back(info);
        });
    }
    // Subscribes to every format at once, so a notification sent through the wrong format's events
    // would still show up in the list.
    explicit Recorder(AdMediationSdk& m) {
        full(m.interstitialEvents);
        full(m.rewardedEvents);
        full(m.appOpenEvents);
        // A reward exists for rewarded ads alone, so it is added here and not in full().
        m.rewardedEvents.rewardReceived.AddListener(
            [this](auto& u, auto&, auto&) { got.push_back("reward " + u); });
        for (AdViewEvents* e : {&m.bannerEvents, &m.mrecEvents}) {
            e->loaded.AddListener([this](auto& u, auto&) { got.push_back("loaded " + u); });
            e->loadFailed.AddListener([this](auto& u, auto&) { got.push_back("loadFailed " + u); });
            e->revenuePaid.AddListener([this](auto& u, auto& info) {
                got.push_back("revenue " + u);
                revenue.push_back(info);
            });
        }
    }
    // Hands over the list and leaves it empty, so the next check sees just what came after this
    // one. Tests also call it to drop the "loaded" entries of their set-up.
    std::vector<std::string> take() { return std::exchange(got, {}); }
};

// Offers the two sides of the simulated SDK: sdk sets behaviour and inspects state, api is what
// game code calls.
class MediationTest : public eng::testing::SdkTest {
protected:
    StandInMediation& sdk = MediationStandIn();
    AdMediationSdk& api = Mediation();
};

// Answers must not depend on game time, since the game may be paused when it asks. They take two
// frames: after the first the ad is not ready yet, which is why the other tests wait frames(2)
// after a load.
TEST_F(MediationTest, InitialiseAndLoadAnswerAFewFramesLaterAlsoWhilePaused) {
    Time::setTimeScale(0);
    Recorder r(api);
    int inits = 0;
    api.initialized.AddListener([&] { ++inits; });
    api.initialize();
    api.loadInterstitial("inter");
    EXPECT_EQ(inits, 0);
    EXPECT_TRUE(r.got.empty());
    frame();
    EXPECT_FALSE(api.isInterstitialReady("inter"));
    frame();
    EXPECT_EQ(inits, 1);
    EXPECT_TRUE(api.isInitialized());
    EXPECT_THAT(r.take(), ElementsAre("loaded inter"));
    EXPECT_TRUE(api.isInterstitialReady("inter"));
}

// Fill is set per format, so a rewarded unit can fail while an interstitial asked for in the same
// frame loads.
TEST_F(MediationTest, LoadFillFollowsTheFormatSetting) {
    Recorder r(api);
    sdk.setFill(AdFormat::Rewarded, FillMode::None);
    api.loadRewardedAd("rw");
    api.loadInterstitial("inter");  // other formats keep filling
    frames(2);
    EXPECT_THAT(r.take(), ElementsAre("loadFailed rw 204", "loaded inter"));
    EXPECT_FALSE(api.isRewardedAdReady("rw"));

    sdk.setFill(AdFormat::Rewarded, FillMode::All);
    // The count is used up by requests of that format: the first two fail and the third falls back
    // to the fill mode, which is All.
    sdk.failNextLoads(AdFormat::Rewarded, 2);
    for (int i = 0; i < 3; ++i) {
        api.loadRewardedAd("rw");
        frames(2);
    }
    EXPECT_THAT(r.take(), ElementsAre("loadFailed rw 204", "loadFailed rw 204", "loaded rw"));
    // One request from the first part and three from the loop; failed ones count as well.
    EXPECT_EQ(sdk.loadRequests("rw"), 4);
}

// With a share of 0.25 about 100 of 400 loads should fill. The limits of 60 and 140 are more than
// four standard deviations (about 8.7 each) away, so another seed would hardly break them.
TEST_F(MediationTest, FractionFillIsSeededAndRoughlyThatShare) {
    // The reset must come before the seed and fill settings, or it would undo them. It also has to
    // forget the ads loaded by the first run: a unit that still holds one reports nothing, and the
    // second pattern would come out short.
    auto run = [&] {
        sdk.resetDefaults();
        sdk.setSeed(7);
        sdk.setFill(AdFormat::Interstitial, FillMode::Fraction, 0.25);
        std::string pattern;
        api.interstitialEvents.loaded.AddListener([&](auto&, auto&) { pattern += '1'; });
        api.interstitialEvents.loadFailed.AddListener([&](auto&, auto&) { pattern += '0'; });
        for (int i = 0; i < 400; ++i) {
            // Each load uses its own unit, because a repeated load on a filled unit is not
            // answered and the pattern would miss a character.
            api.loadInterstitial("u" + std::to_string(i));
        }
        frames(2);
        return pattern;
    };
    std::string first = run();
    ASSERT_EQ(first.size(), 400u);
    auto filled = std::count(first.begin(), first.end(), '1');
    EXPECT_GT(filled, 60);
    EXPECT_LT(filled, 140);
    EXPECT_EQ(run(), first);
}

// Repeated loads are counted as requests but neither replace the ad nor report it again, so a game
// that waits for one "loaded" per call would wait in vain.
TEST_F(MediationTest, LoadingWhileLoadedKeepsTheAd) {
    Recorder r(api);
    api.loadInterstitial("inter");
    frames(2);
    api.loadInterstitial("inter");
    api.loadInterstitial("inter");
    frames(3);
    EXPECT_THAT(r.take(), ElementsAre("loaded inter"));
    EXPECT_TRUE(api.isInterstitialReady("inter"));
    EXPECT_EQ(sdk.loadRequests("inter"), 3);
}

// One way a rewarded ad can end, with the full list of notifications it must produce.
struct RewardCase {
    const char* name;
    RewardOutcome outcome;
    std::vector<std::string> expected;
};

// Joins the mediation fixture with a test parameter, so each outcome runs in a fresh fixture.
class RewardedShowTest : public MediationTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardedShowTest, NotificationsArriveInTheOrderTheGameRelies) {
    Time::setTimeScale(0);  // the game pauses under a full-screen ad
    Recorder r(api);
    api.loadRewardedAd("rw");
    frames(2);
    r.take();
    // Set after the load and before the show, because it applies to the next show alone. The last
    // check confirms that it has gone back to Earned.
    sdk.setNextRewardOutcome(GetParam().outcome);
    api.showRewardedAd("rw");
    // The ad is used up and counts as on the screen as soon as the call returns, while its
    // notifications wait for a later frame.
    EXPECT_FALSE(api.isRewardedAdReady("rw"));
    EXPECT_TRUE(r.got.empty());
    EXPECT_TRUE(sdk.isShowing(AdFormat::Rewarded));
    Engine::runFor(sdk.showSeconds() + 0.1);
    EXPECT_THAT(r.take(), ::testing::ElementsAreArray(GetParam().expected));
    EXPECT_FALSE(sdk.isShowing("rw"));
    EXPECT_EQ(sdk.nextRewardOutcome(), RewardOutcome::Earned);
}

// Revenue follows the display, so a skipped ad still pays. The reward has to come before "hidden",
// and an ad that fails to display sends nothing else, not even "hidden". The lambda makes the case
// name part of the test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RewardedShowTest,
    ::testing::Values(
        RewardCase{"Earned",
                   RewardOutcome::Earned,
                   {"displayed rw", "revenue rw", "reward rw", "hidden rw"}},
        RewardCase{"Skipped", RewardOutcome::Skipped, {"displayed rw", "revenue rw", "hidden rw"}},
        RewardCase{"DisplayFail", RewardOutcome::DisplayFail, {"displayFailed rw"}}),
    [](const auto& info) { return info.param.name; });

// The player's close button, before or after the ad's time is up, with the ad closing by
// itself or waiting for the button (a player at the window).
struct CloseCase {
    // The closing times of 1.0 and 2.5 seconds only make sense with a default show time between
    // them; changing that default means changing these cases.
    const char* name;
    bool waits;
    double closeAfter;  // real seconds after the show
    bool closes;        // false: nothing was showing any more
    std::vector<std::string> expected;
};

class RewardedCloseTest : public MediationTest, public ::testing::WithParamInterface<CloseCase> {};

// Closing takes the ad off the screen at once and is accepted once. The run afterwards would
// expose a timer that outlived the close as a second "hidden" or a late "reward".
TEST_P(RewardedCloseTest, ARewardIsEarnedOnlyOnceItsTimeIsUp) {
    const CloseCase& c = GetParam();
    Recorder r(api);
    sdk.setWaitsForClose(c.waits);
    api.loadRewardedAd("rw");
    frames(2);
    r.take();
    api.showRewardedAd("rw");
    Engine::runFor(c.closeAfter);
    EXPECT_EQ(sdk.close("rw"), c.closes);
    EXPECT_FALSE(sdk.isShowing("rw")) << "off the screen at once";
    EXPECT_FALSE(sdk.close("rw")) << "closed once";
    Engine::runFor(sdk.showSeconds() + 1);  // any timer still to come
    EXPECT_THAT(r.take(), ::testing::ElementsAreArray(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Closes, RewardedCloseTest,
    ::testing::Values(
        CloseCase{"BeforeItsTime", false, 1.0, true, {"displayed rw", "revenue rw", "hidden rw"}},
        CloseCase{
            "WaitingBeforeItsTime", true, 1.0, true, {"displayed rw", "revenue rw", "hidden rw"}},
        CloseCase{"WaitingAfterItsTime",
                  true,
                  2.5,
                  true,
                  {"displayed rw", "revenue rw", "reward rw", "hidden rw"}},
        CloseCase{"AfterItClosedItself",
                  false,
                  2.5,
                  false,
                  {"displayed rw", "revenue rw", "reward rw", "hidden rw"}}),
    [](const auto& info) { return info.param.name; });

// The countdown starts when the ad is displayed, not at the show call, so one second later about 2
// of its 3 seconds are left, give or take a few frames. It stops at 0 rather than going negative,
// and the ad stays until close().
TEST_F(MediationTest, AnAdThatWaitsStaysUpPastItsTimeAndCountsDown) {
    Recorder r(api);
    sdk.setWaitsForClose(true);
    sdk.setShowSeconds(3);
    api.loadInterstitial("inter");
    frames(2);
    EXPECT_FALSE(sdk.close("inter")) << "loaded, not shown";
    api.showInterstitial("inter");
    EXPECT_DOUBLE_EQ(sdk.secondsLeft("inter"), 3) << "not on the screen yet";
    Engine::runFor(1);
    EXPECT_NEAR(sdk.secondsLeft("inter"), 2, 0.05);
    Engine::runFor(5);
    EXPECT_TRUE(sdk.isShowing("inter"));
    EXPECT_EQ(sdk.secondsLeft("inter"), 0);
    ASSERT_TRUE(sdk.close("inter"));
    EXPECT_EQ(sdk.secondsLeft("inter"), 0);
    frame();
    EXPECT_THAT(r.take(),
                ElementsAre("loaded inter", "displayed inter", "revenue inter", "hidden inter"));
    api.createBanner("menu", BannerPosition::TopCenter);
    api.showBanner("menu");
    EXPECT_FALSE(sdk.close("menu")) << "banners have no close button";
}

// Without a waiting player the ad closes by itself: still up at 4.5 of its 5 seconds, gone at 5.1.
TEST_F(MediationTest, FullScreenAdStaysUpForTheSetRealTime) {
    Recorder r(api);
    sdk.setShowSeconds(5);
    api.loadInterstitial("inter");
    frames(2);
    api.showInterstitial("inter");
    Engine::runFor(4.5);
    EXPECT_TRUE(sdk.isShowing(AdFormat::Interstitial));
    Engine::runFor(0.6);
    EXPECT_FALSE(sdk.isShowing(AdFormat::Interstitial));
    EXPECT_THAT(r.take(),
                ElementsAre("loaded inter", "displayed inter", "revenue inter", "hidden inter"));
    EXPECT_EQ(sdk.impressions("inter"), 1);
}

// Two ways to have no ad: never asked for, and asked for without fill. Both shows are dropped with
// one log line each and no displayFailed, so a game has to check readiness first.
TEST_F(MediationTest, ShowWithoutAReadyAdDoesNothing) {
    Recorder r(api);
    api.showRewardedAd("rw");  // never loaded
    sdk.setFill(AdFormat::Interstitial, FillMode::None);
    api.loadInterstitial("inter");
    frames(2);
    r.take();
    api.showInterstitial("inter");
    Engine::runFor(5);
    EXPECT_TRUE(r.got.empty());
    EXPECT_FALSE(sdk.isShowing(AdFormat::Interstitial));
    EXPECT_EQ(Logger::count("show ignored"), 2u);
}

// The unit must already be free when "hidden" is sent. Were it still holding the old ad, the load
// made inside the handler would be ignored and no second "loaded" would arrive.
TEST_F(MediationTest, HiddenHandlerCanLoadTheNextAdAtOnce) {
    Recorder r(api);
    api.interstitialEvents.hidden.AddListener([&](auto& u, auto&) { api.loadInterstitial(u); });
    api.loadInterstitial("inter");
    frames(2);
    api.showInterstitial("inter");
    Engine::runFor(3);
    EXPECT_TRUE(api.isInterstitialReady("inter"));
    EXPECT_EQ(r.got.back(), "loaded inter");
}

TEST_F(MediationTest, DisplayFailSettingAndRevenueInfo) {
    Recorder r(api);
    sdk.setRevenue(0.02);
    api.loadAppOpenAd("open");
    frames(2);
    api.showAppOpenAd("open");
    Engine::runFor(3);
    ASSERT_EQ(r.revenue.size(), 1u);
    // This refers into the recorder's list and is valid until another payment is added, so it is
    // read before the next show.
    const AdInfo& info = r.revenue[0];
    EXPECT_EQ(info.adUnitIdentifier, "open");
    EXPECT_EQ(info.adFormat, "APPOPEN");
    EXPECT_EQ(info.networkName, "StandInNetwork");
    EXPECT_EQ(info.networkPlacement, "placement-open");
    EXPECT_DOUBLE_EQ(info.revenue, 0.02);

    sdk.setDisplayFails(AdFormat::AppOpen, true);
    api.loadAppOpenAd("open");
    frames(2);
    r.take();
    api.showAppOpenAd("open");
    Engine::runFor(3);
    EXPECT_THAT(r.take(), ElementsAre("displayFailed open"));
}

// Creating a banner also loads it, with no load call and no payment while it is hidden. Each
// loaded ad pays once, the first time it is visible.
TEST_F(MediationTest, BannerIsVisibleOnlyWhenShownAndPaysPerShownRefresh) {
    Recorder r(api);
    api.createBanner("menu", BannerPosition::BottomCenter);
    api.setBannerBackgroundColor("menu", Color(0, 0, 0, 0));
    frames(2);
    EXPECT_THAT(r.take(), ElementsAre("loaded menu"));
    EXPECT_FALSE(sdk.isShowing("menu"));
    EXPECT_EQ(sdk.bannerPosition("menu"), BannerPosition::BottomCenter);
    EXPECT_EQ(sdk.backgroundColor("menu"), Color(0, 0, 0, 0));

    Engine::runFor(40);  // no refresh while hidden
    EXPECT_TRUE(r.got.empty());

    api.showBanner("menu");
    EXPECT_TRUE(sdk.isShowing(AdFormat::Banner));
    EXPECT_TRUE(r.got.empty());  // never inside the call
    frame();
    EXPECT_THAT(r.take(), ElementsAre("revenue menu"));
    // A shown banner replaces its ad within this time, and the new ad pays at once because it is
    // already visible. The 40 hidden seconds earlier did not count towards the refresh.
    Engine::runFor(30.1);
    EXPECT_THAT(r.take(), ElementsAre("loaded menu", "revenue menu"));

    api.hideBanner("menu");
    EXPECT_FALSE(sdk.isShowing("menu"));
    Engine::runFor(90);
    api.showBanner("menu");  // the same ad again: already paid for
    frames(2);
    EXPECT_TRUE(r.got.empty());
    // Two ads were seen: the first one and its refresh. Showing the second again after hiding it
    // adds nothing.
    EXPECT_EQ(sdk.impressions("menu"), 2);
    EXPECT_EQ(r.revenue[0].adFormat, "BANNER");
}

// A view asked to show before it has an ad remembers that, so the ad pays as soon as it arrives.
// Failed loads are repeated about every ten seconds without a call from the game: one request at
// creation and two retries make three.
TEST_F(MediationTest, FailedViewRetriesByItselfAndPaysWhenItArrivesWhileShown) {
    Recorder r(api);
    sdk.setFill(AdFormat::Mrec, FillMode::None);
    api.createMRec("mrec", AdViewPosition::Centered);
    api.showMRec("mrec");
    frames(2);
    EXPECT_THAT(r.take(), ElementsAre("loadFailed mrec"));
    Engine::runFor(10.1);
    EXPECT_THAT(r.take(), ElementsAre("loadFailed mrec"));
    sdk.setFill(AdFormat::Mrec, FillMode::All);
    Engine::runFor(10.1);
    EXPECT_THAT(r.take(), ElementsAre("loaded mrec", "revenue mrec"));
    EXPECT_EQ(r.revenue[0].adFormat, "MREC");
    EXPECT_EQ(sdk.loadRequests("mrec"), 3);
}

// The first use of a unit fixes its format. A later call for another format is logged and dropped,
// and the unit stays what it was.
TEST_F(MediationTest, UnitUsedAsAnotherFormatIsRefused) {
    api.createBanner("x", BannerPosition::TopCenter);
    api.loadInterstitial("x");
    frames(3);
    EXPECT_FALSE(api.isInterstitialReady("x"));
    EXPECT_TRUE(Logger::contains("sdk: ad unit \"x\" is a banner unit, not interstitial"));
    EXPECT_EQ(sdk.formatOf("x"), AdFormat::Banner);
}

// Scene files hold positions as the enumerators' names, so renaming one would leave existing
// scenes unreadable.
TEST_F(MediationTest, PositionsAreNamedForSceneFiles) {
    BannerPosition b{};
    ASSERT_TRUE(Codec<BannerPosition>::fromText("BottomCenter", b));
    EXPECT_EQ(b, BannerPosition::BottomCenter);
    AdViewPosition v{};
    ASSERT_TRUE(Codec<AdViewPosition>::fromText("CenterRight", v));
    EXPECT_EQ(v, AdViewPosition::CenterRight);
    EXPECT_EQ(Codec<AdViewPosition>::toText(AdViewPosition::TopLeft), "TopLeft");
}

}  // namespace
