// The stand-ins' console commands, run as a script line runs them.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <sstream>

#include "app/console.h"
#include "platform/sdk/ad_mediation.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/attribution.h"
#include "platform/sdk/consent.h"
#include "platform/sdk/mobile_ads.h"
#include "tests/sdk/sdk_fixture.h"

using namespace eng;
using namespace eng::sdk;
using gearloft::Console;

namespace {

class SdkCommandsTest : public eng::testing::SdkTest {
protected:
    // {"ads", "fill", "rewarded", "none"} as the line "ads fill rewarded none".
    Console::Result run(const std::vector<std::string>& words) {
        // The words are joined with single blanks and nothing is quoted, so a word that holds a
        // blank reaches the console as two.
        return console.execute(fmt::format("{}", fmt::join(words, " ")));
    }
    int status(const std::vector<std::string>& words) { return run(words).status; }

    // Declared before the console, which is given this stream when it is built: members are
    // constructed in this order and destroyed in the reverse one.
    std::ostringstream out;
    Console console{out};
};

TEST_F(SdkCommandsTest, SettingsReachTheStandIns) {
    auto& m = MediationStandIn();
    EXPECT_EQ(status({"ads", "fill", "rewarded", "none"}), 0);
    EXPECT_EQ(m.fillMode(AdFormat::Rewarded), FillMode::None);
    // A number in place of a mode word selects the Fraction mode and is kept beside it, so one
    // command is checked through two getters: mode Fraction and fraction 0.25.
    EXPECT_EQ(status({"ads", "fill", "mrec", "0.25"}), 0);
    EXPECT_EQ(m.fillMode(AdFormat::Mrec), FillMode::Fraction);
    EXPECT_DOUBLE_EQ(m.fillFraction(AdFormat::Mrec), 0.25);
    EXPECT_EQ(status({"ads", "failnext", "interstitial", "3"}), 0);
    EXPECT_EQ(m.pendingFailures(AdFormat::Interstitial), 3);
    EXPECT_EQ(status({"ads", "reward", "skipped"}), 0);
    EXPECT_EQ(m.nextRewardOutcome(), RewardOutcome::Skipped);
    EXPECT_EQ(status({"ads", "showtime", "4.5"}), 0);
    EXPECT_DOUBLE_EQ(m.showSeconds(), 4.5);
    EXPECT_EQ(status({"ads", "revenue", "0.01"}), 0);
    EXPECT_DOUBLE_EQ(m.revenue(), 0.01);

    auto& c = ConsentStandIn();
    EXPECT_EQ(status({"consent", "found", "notrequired"}), 0);
    EXPECT_EQ(c.found(), StandInConsent::Found::NotRequired);
    // The error answer takes the rest of the line as well, here the two words "no form"; with
    // nothing after it the line is refused, as BadUsageIsRejectedAndChangesNothing shows.
    EXPECT_EQ(status({"consent", "form", "error", "no", "form"}), 0);
    EXPECT_EQ(c.formAnswer(), StandInConsent::FormAnswer::Error);
    EXPECT_EQ(status({"consent", "updateerror", "offline"}), 0);
    EXPECT_EQ(c.updateError(), "offline");
    // The word none clears the error instead of being stored as its text. It has to follow the
    // offline step: with no error set beforehand the check would hold even for a command that did
    // nothing.
    EXPECT_EQ(status({"consent", "updateerror", "none"}), 0);
    EXPECT_FALSE(c.updateError());

    EXPECT_EQ(status({"mobileads", "init", "fail"}), 0);
    EXPECT_FALSE(MobileAdsStandIn().initSucceeds());
    EXPECT_EQ(status({"analytics", "deps", "unavailable"}), 0);
    EXPECT_EQ(AnalyticsStandIn().dependencyResult(), DependencyStatus::UnavailableOther);
    EXPECT_EQ(status({"analytics", "deps", "UnavailableMissing"}), 0);
    EXPECT_EQ(AnalyticsStandIn().dependencyResult(), DependencyStatus::UnavailableMissing);
}

TEST_F(SdkCommandsTest, ExpectsHoldOrReportWhatWasFound) {
    Mediation().loadRewardedAd("rw");
    // The load is only under way at this point and finishes within the two frames below, so the
    // same question is expected to answer false first and true after them.
    EXPECT_EQ(status({"ads", "expect", "ready", "rewarded", "false"}), 0);
    frames(2);
    EXPECT_EQ(status({"ads", "expect", "ready", "rewarded", "true"}), 0);
    auto r = run({"ads", "expect", "showing", "rewarded", "true"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message, "found rewarded showing false");

    EXPECT_EQ(status({"consent", "expect", "canrequest", "false"}), 0);
    EXPECT_EQ(run({"consent", "expect", "canrequest", "true"}).message, "found canrequest false");

    Analytics().logEvent("ad_impression", {{"ad_source", "StandInNetwork"}, {"value", 0.0015}});
    EXPECT_EQ(status({"analytics", "expect", "count", "ad_impression", "1"}), 0);
    EXPECT_EQ(run({"analytics", "expect", "count", "ad_impression", "2"}).message,
              "found 1 events named ad_impression");
    EXPECT_EQ(status({"analytics", "expect", "param", "ad_impression", "0", "value", "0.0015"}), 0);
    EXPECT_EQ(status({"analytics", "expect", "param", "ad_impression", "0", "ad_source",
                      "StandInNetwork"}),
              0);
    EXPECT_EQ(run({"analytics", "expect", "param", "ad_impression", "0", "value", "1"}).message,
              "found value = 0.0015");
    // Events of a name are numbered from 0. With one logged, index 1 finds nothing, which counts
    // as an expectation that did not hold (1) and not as bad usage (2).
    EXPECT_EQ(status({"analytics", "expect", "param", "ad_impression", "1", "value", "0"}), 1);

    Attribution().trackAdImpression(
        ImpressionRecord{"n", "MAX", std::nullopt, "p", 5, 1.0, "USD", true, std::nullopt});
    // The number after count picks the records by their fifth field, 5 here: one such record
    // exists, and none with 10.
    EXPECT_EQ(status({"attribution", "expect", "count", "5", "1"}), 0);
    EXPECT_EQ(status({"attribution", "expect", "count", "10", "1"}), 1);
}

TEST_F(SdkCommandsTest, CountsPastTheWindowSayHowManyWereKept) {
    // window + 4 events are logged and window of them stay, leaving 4 older ones. The expected
    // count of 1 is wrong on purpose, since the message comes with a failed expectation.
    const std::size_t window = StandInAnalytics::kEventWindow;
    for (std::size_t i = 0; i < window + 4; ++i) Analytics().logEvent("ad_impression");
    EXPECT_EQ(run({"analytics", "expect", "count", "ad_impression", "1"}).message,
              fmt::format("found {0} events named ad_impression among the latest {0} kept (4 "
                          "older are in the data folder's file only)",
                          window));
    EXPECT_EQ(status({"analytics", "expect", "count", "ad_impression", std::to_string(window)}), 0);

    ImpressionRecord r{"n", "MAX", std::nullopt, "p", 5, 1.0, "USD", true, std::nullopt};
    for (std::size_t i = 0; i < StandInAttribution::kRecordWindow + 1; ++i)
        Attribution().trackAdImpression(r);
    EXPECT_THAT(run({"attribution", "expect", "count", "5", "0"}).message,
                ::testing::HasSubstr("(1 older are in the data folder's file only)"));
}

TEST_F(SdkCommandsTest, ConsentResetForgetsTheStoredAnswer) {
    Consent().requestConsentInfoUpdate({}, nullptr);
    frames(5);
    Consent().loadAndShowConsentFormIfRequired(nullptr);
    frames(5);
    ASSERT_TRUE(Consent().canRequestAds());
    EXPECT_EQ(status({"consent", "reset"}), 0);
    EXPECT_FALSE(Consent().canRequestAds());
    EXPECT_FALSE(std::filesystem::exists(ConsentStandIn().storePath()));
}

TEST_F(SdkCommandsTest, ThePlayersButtonsFromTheConsole) {
    auto& m = MediationStandIn();
    m.setWaitsForClose(true);
    Mediation().loadAppOpenAd("open");
    frames(2);
    auto r = run({"ads", "close", "appopen"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.message, "ads close: no appopen ad is showing");
    Mediation().showAppOpenAd("open");
    EXPECT_EQ(status({"ads", "close", "appopen"}), 0);
    EXPECT_FALSE(m.isShowing(AdFormat::AppOpen));

    auto& c = ConsentStandIn();
    c.setFormWaitsForAnswer(true);
    // The stored Required status makes the form necessary; it is up and waiting only after
    // kFormFrames frames, so an answer given before that is refused.
    c.storeAnswer(ConsentStatus::Required);
    EXPECT_EQ(run({"consent", "answer", "accept"}).message,
              "consent answer: no consent form is waiting");
    Consent().loadAndShowConsentFormIfRequired(nullptr);
    frames(StandInConsent::kFormFrames);
    ASSERT_TRUE(c.formWaiting());
    EXPECT_EQ(status({"consent", "answer", "accept"}), 0);
    EXPECT_TRUE(Consent().canRequestAds());
}

TEST_F(SdkCommandsTest, BadUsageIsRejectedAndChangesNothing) {
    // Each line breaks one rule: a word missing, a word too many, a name the command does not
    // take, text where a number belongs, or a number out of range such as a fraction of 1.5, a
    // count of -1 or a revenue of nan.
    const std::vector<std::vector<std::string>> bad = {
        {"ads"},
        {"ads", "fill", "popup", "all"},
        {"ads", "fill", "rewarded", "1.5"},
        {"ads", "fill", "rewarded", "some"},
        {"ads", "failnext", "rewarded", "-1"},
        {"ads", "failnext", "rewarded", "two"},
        {"ads", "reward", "maybe"},
        {"ads", "showtime", "-2"},
        {"ads", "revenue", "nan"},
        {"ads", "close"},
        {"ads", "close", "banner"},
        {"ads", "expect", "ready", "rewarded", "yes"},
        {"ads", "expect", "loaded", "rewarded", "true"},
        {"consent", "found", "sometimes"},
        {"consent", "form", "error"},
        {"consent", "form", "accept", "now"},
        {"consent", "updateerror"},
        {"consent", "reset", "all"},
        {"consent", "answer", "maybe"},
        {"consent", "expect", "canrequest"},
        {"mobileads", "init"},
        {"mobileads", "init", "maybe"},
        {"analytics", "deps", "broken"},
        {"analytics", "expect", "count", "x"},
        {"analytics", "expect", "count", "x", "-1"},
        {"analytics", "expect", "param", "x", "first", "p", "v"},
        {"attribution", "expect", "count", "banner", "1"},
        {"attribution", "count", "5", "1"},
    };
    for (auto& words : bad) {
        auto r = run(words);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(words);
        EXPECT_THAT(r.message, ::testing::Not(::testing::IsEmpty()));
    }
    // These are the values the fixture starts with, so they show that no refused line was applied
    // in part.
    auto& m = MediationStandIn();
    EXPECT_EQ(m.fillMode(AdFormat::Rewarded), FillMode::All);
    EXPECT_EQ(m.pendingFailures(AdFormat::Rewarded), 0);
    EXPECT_DOUBLE_EQ(m.showSeconds(), StandInMediation::kDefaultShowSeconds);
    EXPECT_EQ(AnalyticsStandIn().dependencyResult(), DependencyStatus::Available);
}

}  // namespace
