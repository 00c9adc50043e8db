#include "ads/analytics_wrapper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "ads/ad_sdk_wrapper.h"
#include "ads/ad_service.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_file.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/dispatch.h"
#include "platform/services/services.h"
#include "tests/sdk/sdk_fixture.h"

using namespace eng;
using gearloft::Velmora_AdManager;
using gearloft::Velmora_QuillonAnalytics;

namespace {

class AnalyticsWrapperTest : public eng::testing::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        // The device identifier is cached beyond one test, so it is reset on both sides to keep
        // tests independent of their order.
        SystemInfo::resetCacheForTests();

        // The ad service object, its own start-up held back so the tests call InIt.
        auto doc = nlohmann::json::parse(R"({"objects": [ {"name": "AdService", "components": [
            {"type": "Velmora_AdManager", "enabled": false, "QuillonAdManager": {"ref": "AdService"},
             "QuillonAnalytics": {"ref": "AdService"}},
            {"type": "Velmora_QuillonAdManager", "AdManager": {"ref": "AdService"},
             "Analytics": {"ref": "AdService"}},
            {"type": "Velmora_QuillonAnalytics"} ]} ]})");
        // The manager is loaded disabled, so it does not begin start-up by itself, yet flag3 can
        // still reach the wrapper through its Instance.
        object_ = loadObjects(doc, *Engine::activeScene(), "analytics test").front();
        analytics_ = object_->GetComponent<Velmora_QuillonAnalytics>();
    }
    void TearDown() override {
        SystemInfo::resetCacheForTests();
        SdkTest::TearDown();
    }

    // Ends with an empty event list, so later tests can count events from zero. A failed ASSERT
    // leaves only this helper, not the calling test.
    void startUp() {
        analytics_->InIt();
        Engine::runFrames(10);
        ASSERT_TRUE(analytics_->isFirebaseInitialized);
        ASSERT_TRUE(sink().events().empty()) << "start-up itself logs no event";
    }
    static sdk::StandInAnalytics& sink() { return sdk::AnalyticsStandIn(); }
    static bool flag3() { return Velmora_AdManager::Instance->QuillonAdManager->isInisilized[3]; }
    // Looks the operation up by its registered name, so a missing or renamed registration fails
    // here as well as a wrong effect. The null check has to come before the call through m.
    void call(const std::string& op, Arg arg = {}) {
        const MethodInfo* m = analytics_->type()->method(op);
        ASSERT_NE(m, nullptr) << op;
        m->call(analytics_, arg);
    }

    GameObject* object_ = nullptr;
    Velmora_QuillonAnalytics* analytics_ = nullptr;
};

TEST_F(AnalyticsWrapperTest, StartUpAppliesSettingsSubscribesAndSetsFlag3) {
    // The identifier is already there before InIt; start-up later passes it on as the user id.
    EXPECT_EQ(analytics_->deviceId, SystemInfo::deviceUniqueIdentifier());
    analytics_->InIt();
    EXPECT_FALSE(analytics_->firebaseInitialized) << "waits for the dependency check";
    Engine::runFrames(10);

    auto& s = sink();
    EXPECT_EQ(analytics_->dependencyStatus, sdk::DependencyStatus::Available);
    EXPECT_TRUE(analytics_->firebaseInitialized);
    EXPECT_TRUE(analytics_->isFirebaseInitialized);
    EXPECT_TRUE(flag3());
    EXPECT_TRUE(s.collectionEnabled());
    EXPECT_EQ(s.userProperties().at(sdk::kUserPropertySignUpMethod), "Google");
    EXPECT_EQ(s.userId(), analytics_->deviceId);
    EXPECT_EQ(s.sessionTimeout(), std::chrono::minutes(30));
    EXPECT_TRUE(s.topics().count("TestTopic"));
    EXPECT_TRUE(s.permissionRequested());
    EXPECT_EQ(s.messageHandlerCount(), 1u);
    EXPECT_EQ(s.tokenHandlerCount(), 1u);

    // logText is the wrapper's own log, kept apart from the engine's Logger; the messaging line is
    // expected in both.
    const std::string& log = analytics_->logText;
    for (const char* line : {"Enabling data collection.\n", "Set user properties.\n",
                             "Firebase Messaging Initialized\n", "SubscribeAsync completed\n",
                             "RequestPermissionAsync completed\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // Collection and user properties have to be set before messaging starts, and the order of the
    // lines stands for that order of steps.
    EXPECT_LT(log.find("Enabling data collection."), log.find("Set user properties."));
    EXPECT_LT(log.find("Set user properties."), log.find("Firebase Messaging Initialized"));
    EXPECT_TRUE(Logger::contains("Firebase Messaging Initialized"));

    // The token is announced, but never written out whole.
    EXPECT_NE(log.find("Received Registration Token: "), std::string::npos);
    // Both logs are searched, since a token hidden in one could still appear in the other.
    EXPECT_EQ(log.find(s.token()), std::string::npos);
    EXPECT_FALSE(Logger::contains(s.token()));
}

TEST_F(AnalyticsWrapperTest, MissingDependenciesLogOnceAndKeepEveryEventSilent) {
    sink().setDependencyResult(sdk::DependencyStatus::UnavailableMissing);
    analytics_->InIt();
    Engine::runFrames(10);
    EXPECT_EQ(analytics_->dependencyStatus, sdk::DependencyStatus::UnavailableMissing);
    ASSERT_EQ(Logger::count("Could not resolve all Firebase dependencies: UnavailableMissing"), 1u);
    for (auto& l : Logger::captured()) {
        if (l.text.starts_with("Could not resolve")) {
            EXPECT_EQ(l.level, LogLevel::Error);
        }
    }
    EXPECT_FALSE(analytics_->firebaseInitialized);
    EXPECT_FALSE(analytics_->isFirebaseInitialized);
    EXPECT_FALSE(flag3());
    // Start-up stops at the failed check, so no messaging handler is registered.
    EXPECT_EQ(sink().messageHandlerCount(), 0u);

    analytics_->Setting_Screen_Event();
    analytics_->Modes_Start_Level_Event(0);
    analytics_->Score_Event(5);
    Engine::runFrames(5);
    EXPECT_TRUE(sink().events().empty());
    // A dropped level event must not leave its debug line behind either, or the log would claim an
    // event that was never sent.
    EXPECT_FALSE(Logger::contains("Level1Start"));
}

TEST_F(AnalyticsWrapperTest, EventsBeforeStartUpAreDroppedWithoutTrace) {
    analytics_->Setting_Screen_Event();
    analytics_->Splash_Screen_Event();
    analytics_->Modes_Start_Level_Event(0);
    analytics_->LevelNumber_Event(2);
    analytics_->InIt();  // the check has not answered yet
    // InIt has been called but no frame has run, so this event is dropped like the ones before it.
    analytics_->Exit_Screen_Event();
    EXPECT_TRUE(sink().events().empty());
    EXPECT_FALSE(Logger::contains("Level1Start"));
    EXPECT_TRUE(analytics_->logText.empty());
}

TEST_F(AnalyticsWrapperTest, ScreenOperationsLogTheirEventNames) {
    startUp();
    // Operations on the left, recorded event names on the right. Names are compared letter for
    // letter exactly as spelled here, so a name changed in the wrapper has to change in this table
    // too.
    const std::pair<const char*, const char*> table[] = {
        {"Splash_Screen_Event", "Splash_Screen"},
        {"Main_Menu_Screen_Event", "Main_Menu_Screen"},
        {"Character_Selection_Screen_Event", "Caharcter_Selection_Screen"},
        {"Loading_Screen_Event", "Loading_Screen"},
        {"Gameplay_Screen_Event", "Gameplay_Screen"},
        {"GameComplete_Screen_Event", "GameComplete_Screen"},
        {"GameFailed_Screen_Event", "GameFailed_Screen"},
        {"GamePaused_Screen_Event", "GamePasued_Screen"},
        {"Shop_Screen_Event", "Shop_Screen"},
        {"Setting_Screen_Event", "Setting_Screen"},
        {"Exit_Screen_Event", "Exit_Screen"},
        {"Garage_Screen_Event", "Garage_Screen"},
        {"LevelSelection_Screen_Event", "LevelSelection_Screen"},
        {"Mode_Screen_Event", "Mode_Screen"},
        {"Weather_Screen_Event", "Weather_Screen"},
        {"Enviorment_Screen_Event", "Enviorment_Screen"},
        {"Difficulity_Screen_Event", "Difficulity_Screen"},
        {"Carrer_Modes_Event", "Carrer_Mode"},
        {"Cargo_Modes_Event", "Cargo_Mode"},
    };
    for (auto [op, event] : table) {
        // Counted anew for each row, so an operation that logs nothing or logs twice is caught at
        // its own name.
        const auto before = sink().events().size();
        call(op);
        ASSERT_EQ(sink().events().size(), before + 1) << op;
        EXPECT_EQ(sink().events().back().name, event) << op;
        EXPECT_TRUE(sink().events().back().params.empty()) << op;
    }
}

TEST_F(AnalyticsWrapperTest, LevelEventsNameTheLevelFromOne) {
    startUp();
    // Removes start-up messages, so the counts below see only the level events.
    Logger::clear();
    call("Modes_Start_Level_Event", 0);
    call("Modes_End_Level_Event", 0);
    // The largest int: adding one for the displayed level gives 2147483648, so the sum needs a
    // type wider than int.
    call("Modes_Start_Level_Event", 2147483647);
    ASSERT_EQ(sink().events().size(), 3u);
    EXPECT_EQ(sink().events()[0].name, "Level1Start");
    EXPECT_EQ(sink().events()[1].name, "Level1End");
    EXPECT_EQ(sink().events()[2].name, "Level2147483648Start");
    EXPECT_EQ(Logger::count("Level1Start"), 1u);
    EXPECT_FALSE(Logger::contains("Level1End")) << "the end event writes no debug line";
    EXPECT_EQ(analytics_->logText.find("Level1"), std::string::npos)
        << "the debug line is not the wrapper's own log";
}

TEST_F(AnalyticsWrapperTest, LevelAndScoreUseTheStandardEvents) {
    startUp();
    call("LevelNumber_Event", 3);
    call("Score_Event", 120);
    ASSERT_EQ(sink().events().size(), 2u);
    const auto& level = sink().events()[0];
    // Compared with the SDK's constants rather than literal text, so the test follows the names
    // the SDK defines.
    EXPECT_EQ(level.name, sdk::kEventLevelUp);
    ASSERT_EQ(level.params.size(), 1u);
    EXPECT_EQ(level.params[0].name, sdk::kParameterLevel);
    // Compared as text, which leaves the test independent of the numeric type the parameter is
    // stored in.
    EXPECT_EQ(sdk::parameterText(level.params[0].value), "3");
    const auto& score = sink().events()[1];
    EXPECT_EQ(score.name, sdk::kEventPostScore);
    ASSERT_EQ(score.params.size(), 1u);
    EXPECT_EQ(score.params[0].name, sdk::kParameterScore);
    EXPECT_EQ(sdk::parameterText(score.params[0].value), "120");
}

TEST_F(AnalyticsWrapperTest, LogTextKeepsTheNewestWholeLinesWithinTheLimit) {
    const std::size_t max = Velmora_QuillonAnalytics::kMaxLogSize;
    // Exactly at the limit with its line break: kept.
    analytics_->DebugLog(std::string(max - 1, 'a'));
    EXPECT_EQ(analytics_->logText.size(), max);
    // One more line pushes the oldest out whole.
    analytics_->DebugLog("next");
    // The five characters of "next" and its line break do not fit beside a full log, so the old
    // line goes as a whole instead of being cut.
    EXPECT_EQ(analytics_->logText, "next\n");
    EXPECT_TRUE(Logger::contains("next"));

    // A single line past the limit empties it.
    analytics_->DebugLog(std::string(max + 1, 'b'));
    // With its line break the line is two characters over the limit, and since only whole lines
    // are kept, nothing remains.
    EXPECT_EQ(analytics_->logText, "");

    // The limit counts characters, not bytes.
    std::string accented;
    // Each of these is one character in two UTF-8 bytes. With the second line and both line breaks
    // the log holds 16,002 characters but 26,002 bytes, and both lines must survive.
    for (int i = 0; i < 10000; ++i) accented += "\xC3\xA9";
    analytics_->DebugLog(accented);
    analytics_->DebugLog(std::string(6000, 'c'));
    EXPECT_EQ(analytics_->logText, accented + "\n" + std::string(6000, 'c') + "\n");
}

// One way for a task to fail, with the line the wrapper is expected to write for it.
struct FailureCase {
    const char* name;
    sdk::TaskError error;
    const char* innerLine;
};
// GoogleTest finds this overload by name and prints the case's name in place of its raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TaskFailureTest : public AnalyticsWrapperTest,
                        public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TaskFailureTest, FailedTasksLogTheirInnerErrors) {
    // Makes the tasks fail while the dependency check still succeeds, so start-up gets as far as
    // subscribing and asking for permission.
    sink().setTaskFailure(GetParam().error);
    analytics_->InIt();
    Engine::runFrames(10);
    const std::string& log = analytics_->logText;
    const auto head = log.find("SubscribeAsync encounted an error.\n");
    ASSERT_NE(head, std::string::npos) << log;
    // The inner error must begin exactly where the heading line ends, so nothing may be logged
    // between the two.
    EXPECT_EQ(log.find(std::string(GetParam().innerLine) + "\n"),
              head + std::string("SubscribeAsync encounted an error.\n").size());
    EXPECT_NE(log.find("RequestPermissionAsync encounted an error."), std::string::npos);
    EXPECT_EQ(log.find("SubscribeAsync completed"), std::string::npos);
}

// A service error is written with its code, as "Error.Internal: service down", while any other
// error gives only its message. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TaskFailureTest,
    ::testing::Values(FailureCase{"ServiceError",
                                  {true, "Internal", "service down"},
                                  "Error.Internal: service down"},
                      FailureCase{"OtherError", {false, "", "socket closed"}, "socket closed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsWrapperTest, ReceivedMessagesAreWrittenOut) {
    startUp();
    // Drops what start-up wrote, so the whole text can be compared below.
    analytics_->logText.clear();
    sdk::Message m;
    m.from = "/topics/TestTopic";
    m.link = "https://example.com/offer";
    // coins is given before car but expected after it, since the data lines come out in key order.
    m.data = {{"coins", "500"}, {"car", "7"}};
    m.notification = sdk::MessageNotification{"Weekend race", "Double coins", "promo"};
    sink().deliverMessage(m);
    Engine::runFrames(3);
    EXPECT_EQ(analytics_->logText,
              "Received a new message\n"
              "title: Weekend race\n"
              "body: Double coins\n"
              "android channel_id: promo\n"
              "from: /topics/TestTopic\n"
              "link: https://example.com/offer\n"
              "data:\n"
              "  car: 7\n"
              "  coins: 500\n");
}

TEST_F(AnalyticsWrapperTest, StartUpTwiceKeepsOneSetOfHandlersAndDestroyRemovesThem) {
    // Two checks out at once, as a Retry during start-up does.
    analytics_->InIt();
    analytics_->InIt();
    Engine::runFrames(10);
    // Both checks answer within these frames, so the second answer must not add another pair of
    // handlers; otherwise each message would be written twice.
    EXPECT_EQ(sink().messageHandlerCount(), 1u);
    EXPECT_EQ(sink().tokenHandlerCount(), 1u);

    Destroy(object_);
    // Destruction takes effect with the next frame, and the handlers must go with the object, or
    // the delivery below would reach a destroyed component.
    Engine::runFrames(1);
    EXPECT_EQ(sink().messageHandlerCount(), 0u);
    EXPECT_EQ(sink().tokenHandlerCount(), 0u);
    sink().deliverMessage({});
    Engine::runFrames(3);  // nothing left to hear it
}

TEST_F(AnalyticsWrapperTest, DemonstrationOperationsAct) {
    startUp();
    call("AnalyticsLogin");
    call("AnalyticsGroupJoin");
    EXPECT_EQ(sink().count(sdk::kEventLogin), 1u);
    EXPECT_EQ(sink().count(sdk::kEventJoinGroup), 1u);

    // The test relies on the change alone, not on which setting is the default.
    const bool before = sink().tokenRegistrationOnInitEnabled();
    call("Toggle_Token_On_Init");
    EXPECT_NE(sink().tokenRegistrationOnInitEnabled(), before);

    call("Unsubscribe");
    // Unsubscribing finishes some frames later, like the other tasks. Start-up had subscribed
    // TestTopic, so its absence below is a real change.
    Engine::runFrames(5);
    EXPECT_FALSE(sink().topics().count("TestTopic"));
    EXPECT_NE(analytics_->logText.find("UnsubscribeAsync completed"), std::string::npos);
}

}  // namespace
