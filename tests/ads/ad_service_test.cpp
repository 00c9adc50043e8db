#include <climits>

#include "ads/shield.h"
#include "platform/core/time.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/attribution.h"
#include "tests/ads/ad_service_fixture.h"

using namespace eng;
using gearloft::Velmora_AdManager;
using gearloft::testing::AdServiceTest;
using sdk::AdFormat;

namespace {

TEST_F(AdServiceTest, StartUpRunsEachStepOnceAndIdsComeFromConfig) {
    makeAdService();
    Engine::runFor(1.0);
    auto& w = wrapper();
    EXPECT_TRUE(w.isInisilized[0]);
    EXPECT_TRUE(w.isInisilized[2]);
    // Differs from the component's built-in "rewarded-unit", so the value can only have come from
    // the config file.
    EXPECT_EQ(ids().Applovin_Rewarded_adUnitId, "placeholder-rewarded");
    EXPECT_EQ(mediation().initializeCalls(), 1);
    EXPECT_FLOAT_EQ(w.BannerColor.a, 0.0f);
    EXPECT_TRUE(Logger::contains("Start called"));
    EXPECT_TRUE(Logger::contains("Start finished"));
    EXPECT_TRUE(mediation().isReady(AdFormat::Rewarded));
    EXPECT_TRUE(mediation().isReady(AdFormat::Interstitial));
    w.wait();  // a second run repeats no finished step
    Engine::runFor(0.5);
    EXPECT_EQ(mediation().initializeCalls(), 1);
}

// Follows one reward through two ads. The first is watched to the end and pays once it closes; the
// second is skipped and pays nothing.
TEST_F(AdServiceTest, RewardRunsOnCloseOnlyWhenEarned) {
    auto* ads = makeAdService();
    Engine::runFor(1.0);
    int granted = 0;
    ads->Applovin_Show_MREC_Ad();
    Engine::runFor(0.2);
    ads->Applovin_Show_Rewarded_Ad([&] { ++granted; });
    // Checked before another frame runs: the MREC has to be gone by the time the show call
    // returns.
    EXPECT_FALSE(mediation().isShowing(AdFormat::Mrec)) << "the MREC makes way for the video";
    Engine::runFor(0.5);
    EXPECT_EQ(granted, 0) << "never at the moment it is earned";
    Engine::runFor(mediation().showSeconds());
    EXPECT_EQ(granted, 1);
    EXPECT_TRUE(wrapper().Skip);
    EXPECT_EQ(Logger::count("Used Gets a Reward"), 1u);
    EXPECT_EQ(Logger::count("Ad has been Closed"), 1u);

    Engine::runFor(0.5);  // the next ad loads by itself
    ASSERT_TRUE(mediation().isReady(AdFormat::Rewarded));
    // Has to be set before the show call, as it decides how the next rewarded ad ends.
    mediation().setNextRewardOutcome(sdk::RewardOutcome::Skipped);
    int skippedReward = 0;
    ads->Applovin_Show_Rewarded_Ad([&] { ++skippedReward; });
    Engine::runFor(mediation().showSeconds() + 0.5);
    EXPECT_EQ(skippedReward, 0);
    // The second ad's close did not pay the first reward again.
    EXPECT_EQ(granted, 1);
    EXPECT_TRUE(Logger::contains("Skipped an Applovin Rewarded AD"));
    EXPECT_EQ(Logger::count("Ad has been Skipped"), 1u);
}

// Separates two failures: with no ad ready the call passes silently, while an ad that was ready
// but fails to display brings up the NoVideo object. Neither pays the reward.
TEST_F(AdServiceTest, ShowWithoutReadyAdDoesNothingAndDisplayFailureShowsNoVideo) {
    mediation().setFill(AdFormat::Rewarded, sdk::FillMode::None);
    auto* ads = makeAdService();
    Engine::runFor(1.0);
    int granted = 0;
    ads->Applovin_Show_Rewarded_Ad([&] { ++granted; });
    Engine::runFor(3.0);
    EXPECT_EQ(granted, 0);
    EXPECT_FALSE(mediation().isShowing(AdFormat::Rewarded));
    EXPECT_EQ(GameObject::Find("NoVideo(Clone)"), nullptr);

    mediation().setFill(AdFormat::Rewarded, sdk::FillMode::All);
    // With delays of 2 s and 4 s, requests go out at about 0, 2 and 6 s. Fill came back at 4 s, so
    // the request at about 6 s succeeds within these 5 s.
    Engine::runFor(5.0);  // the back-off retry fills
    ASSERT_TRUE(mediation().isReady(AdFormat::Rewarded));
    mediation().setNextRewardOutcome(sdk::RewardOutcome::DisplayFail);
    ads->Applovin_Show_Rewarded_Ad([&] { ++granted; });
    Engine::runFor(0.5);
    EXPECT_EQ(granted, 0);
    EXPECT_NE(GameObject::Find("NoVideo(Clone)"), nullptr);
}

TEST_F(AdServiceTest, LoadFailuresBackOffOnTheGameClockAndASuccessResets) {
    mediation().setFill(AdFormat::Interstitial, sdk::FillMode::None);
    makeAdService();
    const std::string unit = "placeholder-interstitial";
    std::vector<float> requestTimes;
    int seen = 0;
    // Runs frame by frame and notes the game time whenever the request count has changed. The
    // loop's end is measured on the real clock, because game time stands still while paused and
    // the loop would never finish.
    auto step = [&](double seconds) {
        const double end = Time::realClock() + seconds;
        while (Time::realClock() < end) {
            Engine::frame(1.0 / 60);
            if (mediation().loadRequests(unit) != seen) {
                seen = mediation().loadRequests(unit);
                requestTimes.push_back(Time::time());
            }
        }
    };
    // The delays add up to 190 s, and 2 s more let the last request fail. That gives the first
    // request plus seven retries, eight in all; the next one would be due some 64 s later.
    step(2 + 4 + 8 + 16 + 32 + 64 + 64 + 2);
    ASSERT_EQ(requestTimes.size(), 8u);
    // The delay doubles from 2 s up to 64 s and then stays there, which is why 64 appears twice.
    const float expected[] = {2, 4, 8, 16, 32, 64, 64};
    // Eight times give seven gaps. The tolerance leaves room for the frame step and for the time a
    // load takes to fail.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(requestTimes[i + 1] - requestTimes[i], expected[i], 0.1f) << "retry " << i + 1;
    EXPECT_EQ(wrapper().Intertial_retryAttempt, 8) << "every request so far failed";

    // Paused: no retry fires.
    Time::setTimeScale(0);
    // Longer than the longest delay, so a retry timed on the real clock would have fired here.
    step(100);
    EXPECT_EQ(requestTimes.size(), 8u);
    Time::setTimeScale(1);

    mediation().setFill(AdFormat::Interstitial, sdk::FillMode::All);
    // The pending retry has at most 64 s of game time left, so 65 s are enough to reach it. Its
    // success sets the count back to 0.
    step(65);
    EXPECT_EQ(wrapper().Intertial_retryAttempt, 0);
    EXPECT_TRUE(mediation().isReady(AdFormat::Interstitial));
}

// The failure counts can be set from the console: one more failure at the top of the int
// range keeps the count there and the retry at its longest delay.
TEST_F(AdServiceTest, FailureCountsAtTheIntLimitStayThere) {
    mediation().setFill(AdFormat::Interstitial, sdk::FillMode::None);
    mediation().setFill(AdFormat::Rewarded, sdk::FillMode::None);
    makeAdService();
    // Set after the service is made but before the first load fails, so that failure is the one
    // that meets the limit. Adding 1 to INT_MAX would be signed overflow, which C++ leaves
    // undefined.
    wrapper().Intertial_retryAttempt = wrapper().Rewarded_retryAttempt = INT_MAX;
    Engine::runFor(1.0);
    EXPECT_EQ(wrapper().Intertial_retryAttempt, INT_MAX);
    EXPECT_EQ(wrapper().Rewarded_retryAttempt, INT_MAX);
    // With the first failure at about 0.07 s, a 64 s delay ends at about 64.07 s. The check at
    // 63.5 s must see no new request and the one at 64.5 s exactly one.
    const int requests = mediation().loadRequests("placeholder-interstitial");
    Engine::runFor(62.5);  // the first load failed at about 0.07 s
    EXPECT_EQ(mediation().loadRequests("placeholder-interstitial"), requests);
    Engine::runFor(1.0);
    EXPECT_EQ(mediation().loadRequests("placeholder-interstitial"), requests + 1);
}

TEST_F(AdServiceTest, EachPaidImpressionIsReportedOnce) {
    auto* ads = makeAdService();
    Engine::runFor(1.0);
    ads->Applovin_Show_Intertial_Ad();
    Engine::runFor(mediation().showSeconds() + 0.5);
    auto& events = sdk::AnalyticsStandIn();
    ASSERT_EQ(events.count("ad_impression"), 1u);
    const auto* e = events.event("ad_impression", 0);
    std::vector<std::string> names;
    for (auto& p : e->params) names.push_back(p.name);
    // The order is compared as well as the names, and the values below are read by position.
    EXPECT_EQ(names, (std::vector<std::string>{"ad_platform", "ad_source", "ad_unit_name",
                                               "ad_format", "value", "currency"}));
    EXPECT_EQ(std::get<std::string>(e->params[0].value), "AppLovin");
    EXPECT_EQ(std::get<std::string>(e->params[2].value), "placeholder-interstitial");
    // Revenue has to be sent as a double: std::get throws if the parameter holds another type,
    // such as text.
    EXPECT_DOUBLE_EQ(std::get<double>(e->params[4].value), mediation().revenue());
    EXPECT_EQ(std::get<std::string>(e->params[5].value), "USD");
    auto& attribution = sdk::AttributionStandIn();
    EXPECT_EQ(attribution.impressions().size(), 1u);
    EXPECT_EQ(attribution.count(3), 1u);

    // A shown banner pays once per impression too, and only its own unit reports it.
    ads->Applovin_Show_MainMenu_Banner_Ad();
    Engine::runFor(0.5);
    EXPECT_EQ(attribution.count(5), 1u);
    // One event from the interstitial and one from the banner. A second banner unit reporting the
    // same impression would make it three.
    EXPECT_EQ(events.count("ad_impression"), 2u);
}

TEST_F(AdServiceTest, ABannerLeftUpForLongKeepsItsRecordsWithinTheirWindows) {
    auto* ads = makeAdService();
    Engine::runFor(1.0);
    mediation().setRefreshSeconds(0.05);  // many refreshes, each a paid impression
    ads->Applovin_Show_MainMenu_Banner_Ad();
    auto& events = sdk::AnalyticsStandIn();
    auto& attribution = sdk::AttributionStandIn();
    const std::size_t window = sdk::StandInAttribution::kRecordWindow;
    // Runs until half a window of old records has been dropped, which proves that the window
    // overflowed. The limit of 600 rounds ends the test if nothing is ever dropped.
    for (int s = 0; s < 600 && attribution.impressions().dropped() < window / 2; ++s)
        Engine::runFor(1.0);
    ads->Applovin_Hide_MainMenu_Banner_Ad();
    Engine::runFor(0.5);  // the last impression's reports arrive

    EXPECT_EQ(attribution.impressions().size(), window);
    EXPECT_EQ(events.events().size(), sdk::StandInAnalytics::kEventWindow);
    const int paid = mediation().impressions("placeholder-mainmenu-banner");
    // A full window plus the half that was dropped is the least that can have been paid.
    EXPECT_GE(paid, int(window + window / 2));
    // The files still hold every impression.
    int tracked = 0;
    // The comparison adds 1 for an impression line and 0 for any other call recorded in the same
    // file.
    for (const auto& line : readLines("attribution.jsonl"))
        tracked += nlohmann::json::parse(line)["call"] == "trackAdImpression";
    EXPECT_EQ(tracked, paid);
}

TEST_F(AdServiceTest, OneBannerAtATimeAndAppOpenFallsBackToTheBanner) {
    mediation().setFill(AdFormat::AppOpen, sdk::FillMode::None);
    auto* ads = makeAdService();
    Engine::runFor(1.0);
    ads->Applovin_Show_GamePlay_Banner_Ad();
    Engine::runFor(0.2);
    EXPECT_TRUE(mediation().isShowing("placeholder-gameplay-banner"));
    ads->Applovin_Show_MainMenu_Banner_Ad();
    Engine::runFor(0.2);
    EXPECT_TRUE(mediation().isShowing("placeholder-mainmenu-banner"));
    EXPECT_FALSE(mediation().isShowing("placeholder-gameplay-banner"));

    ads->Applovin_Show_GamePlay_Banner_Ad();
    // Start-up may already have requested this unit, so the count is compared with its value just
    // before the call.
    const int loads = mediation().loadRequests("placeholder-appopen");
    ads->Applovin_Show_AppOpen_Ad();
    Engine::runFor(0.2);
    EXPECT_EQ(mediation().loadRequests("placeholder-appopen"), loads + 1);
    // With no app-open ad to show, the call requests one and puts up the main menu banner, which
    // again replaces the gameplay banner.
    EXPECT_TRUE(mediation().isShowing("placeholder-mainmenu-banner"));
    EXPECT_FALSE(mediation().isShowing("placeholder-gameplay-banner"));
}

TEST_F(AdServiceTest, OfflineLaunchWaitsForARetryWithTheNetwork) {
    // Must come before the service is made, since the launch itself checks the network.
    Application::setReachabilityOverride(false);
    makeAdService();
    Engine::runFor(1.0);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    ASSERT_NE(GameObject::Find("NoInternetPopup(Clone)"), nullptr);
    EXPECT_EQ(mediation().initializeCalls(), 0);
    EXPECT_FALSE(wrapper().isInisilized[0]);

    Velmora_AdManager::Instance->Retry();  // still offline
    // Three times the 10 s after which an online launch moves on, and still no scene is loaded.
    Engine::runFor(30.0);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    EXPECT_NE(GameObject::Find("NoInternetPopup(Clone)"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, -1);

    Application::setReachabilityOverride(true);
    Velmora_AdManager::Instance->Retry();
    Engine::runFor(0.1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(GameObject::Find("NoInternetPopup(Clone)"), nullptr);
    EXPECT_EQ(mediation().initializeCalls(), 1);
    // About 9.1 s after the successful retry, just short of the 10 s delay; the next wait passes
    // it at about 11.1 s.
    Engine::runFor(9.0);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, -1);
    Engine::runFor(2.0);  // 10 s after consent ended
    EXPECT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
    EXPECT_TRUE(Velmora_AdManager::Instance) << "the ad service outlives the first scene";
}

TEST_F(AdServiceTest, RepeatedNoInternetCallsLeaveOnePopupForRetryToRemove) {
    Application::setReachabilityOverride(false);
    auto* ads = makeAdService();
    Engine::runFor(0.2);
    // The offline launch has already raised one popup, so these are the second and third requests
    // for it.
    ads->No_Internet_Avalible();
    ads->No_Internet_Avalible();
    Engine::runFor(0.2);
    // Counted by hand because Find returns a single object and would hide duplicates. Objects that
    // are already destroyed but still listed are left out.
    size_t popups = 0;
    for (auto& o : Engine::activeScene()->objects())
        if (o->alive() && o->name == "NoInternetPopup(Clone)") ++popups;
    EXPECT_EQ(popups, 1u);
    Application::setReachabilityOverride(true);
    ads->Retry();
    Engine::runFor(0.2);
    EXPECT_EQ(GameObject::Find("NoInternetPopup(Clone)"), nullptr);
}

TEST_F(AdServiceTest, ShieldLogsInsteadOfThrowing) {
    // An exception that got past the shield would fail the test at this line.
    gearloft::Shielded([] { throw std::runtime_error("sdk exploded"); });
    EXPECT_TRUE(Logger::contains("sdk exploded"));
    // A facade without its wrapper logs the missing reference and goes on.
    auto* lonely = Engine::createObject("lonely")->AddComponent<gearloft::Velmora_AdManager>();
    lonely->Applovin_Show_Intertial_Ad();
    EXPECT_TRUE(Logger::contains("QuillonAdManager"));
}

}  // namespace
