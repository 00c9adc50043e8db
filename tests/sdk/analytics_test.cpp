#include "platform/sdk/analytics.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/sdk/attribution.h"
#include "tests/sdk/sdk_fixture.h"

using namespace eng;
using namespace eng::sdk;
using nlohmann::json;

namespace {

// Tests make the game's calls through api, and use sdk to set outcomes and read back what was
// recorded.
class AnalyticsTest : public eng::testing::SdkTest {
protected:
    StandInAnalytics& sdk = AnalyticsStandIn();
    AnalyticsSdk& api = Analytics();
};

TEST_F(AnalyticsTest, EventsGoToMemoryAndOneJsonLineEachWithParametersInOrder) {
    frames(3);  // a real time stamp other than 0
    api.logEvent("Splash_Screen");
    // The int 4 is expected back as a long long, so integer parameters have one stored type
    // whatever width the caller passes.
    api.logEvent(kEventLevelUp, Parameter(kParameterLevel, 4));
    api.logEvent("ad_impression", {{"ad_platform", "AppLovin"},
                                   {"value", 0.0015},
                                   {"count", 3LL},
                                   {"currency", std::string("USD")}});

    ASSERT_EQ(sdk.events().size(), 3u);
    EXPECT_EQ(sdk.count("ad_impression"), 1u);
    // The second argument is an index among the kept events of that name, not among all events.
    const LoggedEvent* e = sdk.event("ad_impression", 0);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->params.size(), 4u);
    EXPECT_EQ(e->params[1].name, "value");
    EXPECT_EQ(std::get<double>(e->params[1].value), 0.0015);
    EXPECT_EQ(sdk.event("level_up", 0)->params[0].value, Parameter::Value(4LL));

    auto lines = readLines("analytics.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    json first = json::parse(lines[0]);
    EXPECT_EQ(first["name"], "Splash_Screen");
    EXPECT_TRUE(first["params"].empty());
    // No frame has run since the event was logged, so the clock should still read the time that
    // was stamped on it.
    EXPECT_NEAR(first["t"].get<double>(), Time::realClock(), 1e-9);
    json last = json::parse(lines[2]);
    // Parameters are written as an array of name and value pairs. The array is what keeps their
    // order: a plain nlohmann::json object sorts its keys, so a single object would lose it.
    EXPECT_EQ(last["params"], json::parse(R"([{"name":"ad_platform","value":"AppLovin"},
        {"name":"value","value":0.0015},{"name":"count","value":3},
        {"name":"currency","value":"USD"}])"));
}

TEST_F(AnalyticsTest, MemoryKeepsTheLatestEventsWhileTheFileKeepsEveryOne) {
    const std::size_t window = StandInAnalytics::kEventWindow;
    // With a window of w this logs 3w + 7 events, so 2w + 7 are dropped and the oldest one kept
    // has i = 2w + 7.
    const std::size_t total = window * 3 + 7;
    for (std::size_t i = 0; i < total; ++i)
        api.logEvent(i % 2 ? "odd" : "even", Parameter("i", static_cast<long long>(i)));

    const auto& kept = sdk.events();
    ASSERT_EQ(kept.size(), window);
    EXPECT_EQ(kept.dropped(), total - window);
    EXPECT_EQ(kept.front().params[0].value,
              Parameter::Value(static_cast<long long>(total - window)));
    EXPECT_EQ(kept.back().params[0].value, Parameter::Value(static_cast<long long>(total - 1)));
    EXPECT_EQ(sdk.count("even") + sdk.count("odd"), window);
    // Indices count from the oldest event kept.
    const LoggedEvent* firstOdd = sdk.event("odd", 0);
    ASSERT_TRUE(firstOdd);
    EXPECT_EQ(firstOdd->params[0].value, Parameter::Value(static_cast<long long>(total - window)));

    auto lines = readLines("analytics.jsonl");
    ASSERT_EQ(lines.size(), total);
    // The file still begins with i = 0, which memory dropped long ago.
    EXPECT_EQ(json::parse(lines.front())["params"][0]["value"], 0);
}

TEST_F(AnalyticsTest, ARecordFileMovesAsideAtTheLimit) {
    {
        // The inner block closes the stream, so the bytes are on disk before the event is logged.
        std::ofstream earlier(dir_ / "analytics.jsonl");
        // The spaces and the newline make kLimit - 4 bytes. The next record is longer than the 4
        // bytes left, so the whole file must move aside before it is written, and the new file
        // then holds that record alone.
        earlier << std::string(LogFiles::kLimit - 5, ' ') << '\n';
    }
    api.logEvent("Splash_Screen");
    EXPECT_EQ(std::filesystem::file_size(dir_ / "analytics.1.jsonl"), LogFiles::kLimit - 4);
    auto lines = readLines("analytics.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(json::parse(lines[0])["name"], "Splash_Screen");
    EXPECT_FALSE(Logger::contains("cannot"));
}

TEST_F(AnalyticsTest, DisabledCollectionRecordsNothing) {
    api.setAnalyticsCollectionEnabled(false);
    api.logEvent("Exit_Screen");
    // Switching collection back on must not bring back the event logged while it was off: it was
    // discarded, not held.
    api.setAnalyticsCollectionEnabled(true);
    api.logEvent("Setting_Screen");
    EXPECT_EQ(sdk.count("Exit_Screen"), 0u);
    EXPECT_EQ(readLines("analytics.jsonl").size(), 1u);
}

TEST_F(AnalyticsTest, DependencyCheckAnswersLaterWithTheControlledResult) {
    sdk.setDependencyResult(DependencyStatus::UnavailableUpdating);
    // The optional tells "not called yet" apart from every status the check could report.
    std::optional<DependencyStatus> got;
    api.checkAndFixDependencies([&](DependencyStatus s) { got = s; });
    EXPECT_FALSE(got);
    frames(StandInAnalytics::kTaskFrames);
    ASSERT_TRUE(got);
    EXPECT_EQ(enumName(*got), "UnavailableUpdating");
}

TEST_F(AnalyticsTest, TokenReachesEachNewHandlerOnceAndNotAfterRemoval) {
    std::vector<std::string> first, second;
    api.addTokenReceived([&](const std::string& t) { first.push_back(t); });
    ListenerId removed = api.addTokenReceived([&](const std::string& t) { second.push_back(t); });
    // Removed before the token is due, so this handler must miss it even though it was registered
    // when the wait began.
    EXPECT_TRUE(api.removeTokenReceived(removed));
    EXPECT_TRUE(first.empty());
    frames(StandInAnalytics::kTokenFrames);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(first[0], sdk.token());

    // A handler added after the first delivery gets the token too, and the first handler, already
    // served, must not hear it again.
    api.addTokenReceived([&](const std::string& t) { second.push_back(t); });
    frames(StandInAnalytics::kTokenFrames);
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(second.size(), 1u);
}

TEST_F(AnalyticsTest, MessagingTasksReportTheirOutcome) {
    std::vector<TaskOutcome> got;
    auto keep = [&](const TaskOutcome& o) { got.push_back(o); };
    api.subscribe("TestTopic", keep);
    api.subscribe("bad topic!", keep);
    // Set after both subscribe calls but before any answer is delivered. The first subscribe still
    // completes, so a task's outcome does not change with a failure set after the call.
    sdk.setTaskFailure(TaskError{true, "Unavailable", "no network"});
    api.requestPermission(keep);
    EXPECT_TRUE(got.empty());
    frames(StandInAnalytics::kTaskFrames);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0].completed());
    EXPECT_TRUE(got[1].faulted);
    EXPECT_EQ(got[1].errors.at(0).errorName, "InvalidArgument");
    EXPECT_TRUE(got[2].faulted);
    EXPECT_EQ(got[2].errors.at(0).message, "no network");
    // The rejected topic must not be stored, whereas a permission request that fails still counts
    // as having been asked.
    EXPECT_EQ(sdk.topics(), std::set<std::string>{"TestTopic"});
    EXPECT_TRUE(sdk.permissionRequested());
}

TEST_F(AnalyticsTest, DeliveredMessageReachesHandlersNextFrame) {
    std::vector<std::string> got;
    api.addMessageReceived([&](const Message& m) { got.push_back(m.from + ":" + m.data.at("k")); });
    sdk.deliverMessage(Message{"sender", "", {{"k", "v"}}, std::nullopt});
    EXPECT_TRUE(got.empty());
    frame();
    EXPECT_EQ(got, std::vector<std::string>{"sender:v"});
}

using AttributionTest = eng::testing::SdkTest;

// The file gets one line per call in call order: the early impression, preInit, init, then the
// second impression, which is why the checks use indices 1, 0 and 3. The key must appear in
// neither the file nor the log; preInit records just that one was set.
TEST_F(AttributionTest, RecordsGoToMemoryAndFileWithoutTheAppKey) {
    const std::string key = "0123456789abcdef";
    auto& sdk = AttributionStandIn();
    ImpressionRecord r{"StandInNetwork", "MAX", std::nullopt, "placement-rw", 1, 1.5, "USD", true,
                       std::nullopt};
    Attribution().trackAdImpression(r);  // before init: kept, flagged
    Attribution().preInit(key);
    AttributionConfig config;
    config.logEnabled = true;
    config.gdprArea = true;
    config.remoteConfig.enabled = true;
    Attribution().init(key, config);
    // The same record is sent again with another ad type, so count(3) finds the second impression
    // alone.
    r.adType = 3;
    Attribution().trackAdImpression(r);

    ASSERT_EQ(sdk.impressions().size(), 2u);
    EXPECT_FALSE(sdk.impressions()[0].initialized);
    EXPECT_TRUE(sdk.impressions()[1].initialized);
    EXPECT_EQ(sdk.count(3), 1u);
    EXPECT_TRUE(sdk.config()->gdprArea);

    std::string text = readText("attribution.jsonl");
    EXPECT_EQ(text.find(key), std::string::npos);
    auto lines = readLines("attribution.jsonl");
    ASSERT_EQ(lines.size(), 4u);
    json pre = json::parse(lines[1]);
    EXPECT_EQ(pre["call"], "preInit");
    EXPECT_EQ(pre["appKeySet"], true);
    json early = json::parse(lines[0]);
    EXPECT_EQ(early["initialized"], false);
    json track = json::parse(lines[3]);
    EXPECT_EQ(track["adType"], 3);
    EXPECT_EQ(track["ecpm"], 1.5);
    EXPECT_EQ(track["adNetworkAdId"], "placement-rw");
    EXPECT_TRUE(track["adNetworkAppId"].is_null());
    EXPECT_FALSE(Logger::contains(key));
}

TEST_F(AttributionTest, MemoryKeepsTheLatestImpressions) {
    const std::size_t window = StandInAttribution::kRecordWindow;
    ImpressionRecord r{"StandInNetwork", "MAX", std::nullopt, "placement", 5, 1.5, "USD", true,
                       std::nullopt};
    // Logs w impressions of type 5, then w + 3 of type 10. The w + 3 dropped are all of type 5 and
    // the first three of type 10, which leaves exactly w of type 10.
    for (std::size_t i = 0; i < window * 2 + 3; ++i) {
        r.adType = i < window ? 5 : 10;
        Attribution().trackAdImpression(r);
    }
    auto& sdk = AttributionStandIn();
    EXPECT_EQ(sdk.impressions().size(), window);
    EXPECT_EQ(sdk.impressions().dropped(), window + 3);
    EXPECT_EQ(sdk.count(5), 0u);
    EXPECT_EQ(sdk.count(10), window);
    EXPECT_EQ(readLines("attribution.jsonl").size(), window * 2 + 3);
}

TEST_F(AttributionTest, InitWithoutAKeyIsRefused) {
    Attribution().init("", {});
    // A refusal shows as a state that stays uninitialised and a log entry, not as an exception.
    EXPECT_FALSE(AttributionStandIn().initialized());
    EXPECT_TRUE(Logger::contains("attribution init refused"));
}

}  // namespace
