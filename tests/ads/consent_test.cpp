#include "ads/consent.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ads/ad_sdk_wrapper.h"
#include "ads/ad_service.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_file.h"
#include "platform/sdk/consent.h"
#include "platform/sdk/dispatch.h"
#include "platform/sdk/mobile_ads.h"
#include "platform/services/services.h"
#include "tests/sdk/sdk_fixture.h"

using namespace eng;
using gearloft::Velmora_AdManager;
using gearloft::Velmora_Consent_Manager;
using gearloft::Velmora_QuillonAdManager;
using Found = sdk::StandInConsent::Found;
using Answer = sdk::StandInConsent::FormAnswer;

namespace {

class ConsentFlowTest : public eng::testing::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        Application::setReachabilityOverride(true);
        // An optional with three states: empty means mobile ads start-up has not begun, false that
        // it is under way, true that it finished. Being static it survives the object, and a value
        // left by an earlier test would make the next start request be ignored.
        Velmora_Consent_Manager::_isInitialized.reset();
        SceneManager::clearRegistry();
        // The scene's builder only counts its runs. It captures the fixture, so TearDown has to
        // clear the registry before the fixture is destroyed.
        SceneManager::registerScene({"MainMenu", 1, {}, [this](Scene&) { ++menuLoads; }});
    }
    void TearDown() override {
        Velmora_Consent_Manager::_isInitialized.reset();
        SceneManager::clearRegistry();
        Application::setReachabilityOverride(std::nullopt);
        SdkTest::TearDown();
    }

    // The ad service object with its start-up held back (facade disabled), so each test
    // drives consent itself.
    Velmora_Consent_Manager* makeService(bool facadeEnabled = false) {
        auto doc = nlohmann::json::parse(R"({"objects": [ {"name": "AdService", "components": [
            {"type": "Velmora_AdManager", "QuillonAdManager": {"ref": "AdService"}},
            {"type": "Velmora_QuillonAdManager", "AdManager": {"ref": "AdService"},
             "Consent": {"ref": "AdService"}},
            {"type": "Velmora_Consent_Manager"} ]} ]})");
        // The flag is written into the parsed JSON before loading, so a disabled facade never gets
        // the chance to start the flow on its own.
        doc["objects"][0]["components"][0]["enabled"] = facadeEnabled;
        auto roots = loadObjects(doc, *Engine::activeScene(), "consent test");
        return roots.front()->GetComponent<Velmora_Consent_Manager>();
    }

    // What a consent file left by an earlier run holds.
    void storeConsent(const char* status, bool canRequestAds) {
        // The temporary stream is flushed and closed at the end of this statement, so the reload
        // below reads the whole file. Call this before the flow starts, since the stored answer is
        // consulted right away.
        std::ofstream(dir_ / "consent.json")
            << nlohmann::json{{"status", status}, {"canRequestAds", canRequestAds}}.dump();
        sdk::ConsentStandIn().reload();
    }

    // Calls an operation through the reflection registry by its registered name, which also proves
    // that the name is registered. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    static void call(Component* c, const char* op) {
        const MethodInfo* m = c->type()->method(op);
        ASSERT_NE(m, nullptr) << op;
        m->call(c, Arg{});
    }

    // Goes through the static Instance, so a service must have been made first.
    static bool flag1() { return Velmora_AdManager::Instance->QuillonAdManager->isInisilized[1]; }

    // Runs until the completion handler has logged, and returns the game time it did.
    static double runUntilGathered() {
        // At most 600 frames of 1/60 s, which is ten seconds of game time. The log is checked
        // before each step, so the clock returned is that of the frame in which the handler
        // logged, and no time passes if it already has.
        for (int i = 0; i < 600; ++i) {
            if (Logger::contains("Google Mobile Ads consent updated: ") ||
                Logger::contains("Failed to gather consent with error: "))
                return Time::gameClock();
            Engine::frame(1.0 / 60);
        }
        ADD_FAILURE() << "consent gathering never finished";
        return Time::gameClock();
    }

    // Needs the whole text and the level to match, unlike Logger::contains, so an error line
    // written at the wrong level fails the test.
    static bool loggedAt(LogLevel level, std::string_view text) {
        for (auto& l : Logger::captured())
            if (l.level == level && l.text == text) return true;
        return false;
    }

    // Raised by the registered scene's builder, so it counts real loads and not requests to load.
    int menuLoads = 0;
};

struct PathCase {
    const char* name;
    Found found;
    Answer answer;
    std::optional<std::string> updateError;
    const char* expectedLine;  // what the completion handler writes
    LogLevel expectedLevel;
    bool adsStart;  // mobile ads started, flag 1 set
    int forms;
};
// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class ConsentManagerPathTest : public ConsentFlowTest,
                               public ::testing::WithParamInterface<PathCase> {};

// Walks one path from the request to the menu and checks that the outcome decides whether ads
// start but never whether the menu is reached.
TEST_P(ConsentManagerPathTest, SceneMoveStartsExactlyOnceOnEveryPath) {
    const PathCase& c = GetParam();
    auto& consent = sdk::ConsentStandIn();
    consent.setFound(c.found);
    consent.setFormAnswer(c.answer, "form broke");
    consent.setUpdateError(c.updateError);

    auto* manager = makeService();
    call(manager, "InisilizeAdmob");
    EXPECT_TRUE(Logger::contains("Google Mobile Ads gathering consent."));
    EXPECT_TRUE(Logger::contains("Gathering consent."));

    runUntilGathered();
    // Two moves started together would still load the menu once; count the sequences.
    EXPECT_EQ(Engine::routineCount(), 1u) << "one scene move pending";
    // The scene move waits ten seconds after gathering ends, so twelve covers the wait and the
    // load. The routine count must then be back at 0, or a sequence would still be pending.
    Engine::runFor(12.0);
    EXPECT_EQ(Engine::routineCount(), 0u);
    EXPECT_EQ(menuLoads, 1);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
    EXPECT_TRUE(loggedAt(c.expectedLevel, c.expectedLine)) << c.expectedLine;
    EXPECT_EQ(consent.formsShown(), c.forms);
    EXPECT_EQ(flag1(), c.adsStart);
    EXPECT_EQ(sdk::MobileAdsStandIn().initializeCalls(), c.adsStart ? 1 : 0);
    // Where ads were not allowed the state must be empty and not false: false would mean a start
    // that never finished, and would block a later attempt.
    EXPECT_EQ(Velmora_Consent_Manager::_isInitialized,
              c.adsStart ? std::optional<bool>(true) : std::nullopt);
    // Adapter lines are written only once mobile ads have initialized, so they serve as a second
    // sign that the start took place.
    EXPECT_EQ(Logger::contains("Adapter "), c.adsStart);
}

// A refusal is not an error: the handler logs at normal level with the status still Required, and
// only the ads are withheld. In UpdateError the flow fails before a form is due, hence 0 forms.
// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Paths, ConsentManagerPathTest,
    ::testing::Values(PathCase{"NoFormNeeded",
                               Found::NotRequired,
                               Answer::Accept,
                               {},
                               "Google Mobile Ads consent updated: NotRequired",
                               LogLevel::Log,
                               true,
                               0},
                      PathCase{"FormAccepted",
                               Found::Required,
                               Answer::Accept,
                               {},
                               "Google Mobile Ads consent updated: Obtained",
                               LogLevel::Log,
                               true,
                               1},
                      PathCase{"FormRefused",
                               Found::Required,
                               Answer::Refuse,
                               {},
                               "Google Mobile Ads consent updated: Required",
                               LogLevel::Log,
                               false,
                               1},
                      PathCase{"FormError",
                               Found::Required,
                               Answer::Error,
                               {},
                               "Failed to gather consent with error: form broke",
                               LogLevel::Error,
                               false,
                               1},
                      PathCase{"UpdateError", Found::NotRequired, Answer::Accept, "offline",
                               "Failed to gather consent with error: offline", LogLevel::Error,
                               false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameters are recorded when the request is made, so nothing here needs a frame to run.
TEST_F(ConsentFlowTest, AsksWithPlainParametersAndMainThreadEvents) {
    sdk::ConsentStandIn().setFound(Found::NotRequired);
    makeService()->InisilizeAdmob();
    EXPECT_TRUE(sdk::MobileAdsStandIn().pauseOnBackground());
    EXPECT_TRUE(sdk::MobileAdsStandIn().raiseAdEventsOnMainThread());
    const auto& p = sdk::ConsentStandIn().lastParameters();
    ASSERT_TRUE(p.has_value());
    EXPECT_FALSE(p->tagForUnderAgeOfConsent);
    EXPECT_EQ(p->debugSettings.debugGeography, sdk::DebugGeography::Disabled);
    EXPECT_TRUE(p->debugSettings.testDeviceIds.empty());
}

// Start-up can be requested twice, first from the stored answer and again when the update
// succeeds. The second request must find the state no longer empty and do nothing.
TEST_F(ConsentFlowTest, StoredConsentStartsAdsBeforeTheUpdateAndOnlyOnce) {
    storeConsent("Obtained", true);
    auto* manager = makeService();
    manager->InisilizeAdmob();
    // Begun at once, while the update is still out.
    EXPECT_EQ(sdk::MobileAdsStandIn().initializeCalls(), 1);
    // Comparing with an optional holding false tells "under way" apart from "not begun"; a plain
    // test for truth would accept both.
    EXPECT_EQ(Velmora_Consent_Manager::_isInitialized, std::optional<bool>(false));
    EXPECT_FALSE(Logger::contains("Google Mobile Ads consent updated: "));

    // Twenty seconds covers the update, the ad start-up and the ten-second wait before the menu.
    Engine::runFor(20.0);
    EXPECT_TRUE(Logger::contains("Google Mobile Ads consent updated: Obtained"));
    EXPECT_EQ(sdk::MobileAdsStandIn().initializeCalls(), 1) << "the handler's request is ignored";
    EXPECT_EQ(Logger::count("Google Mobile Ads Initializing."), 1u);
    EXPECT_EQ(Velmora_Consent_Manager::_isInitialized, std::optional<bool>(true));
    EXPECT_TRUE(flag1());
    EXPECT_EQ(menuLoads, 1);
}

// The failed update is logged as an error, yet the stored answer has already allowed ads, so flag
// 1 is set as on a good run.
TEST_F(ConsentFlowTest, UpdateErrorStillStartsAdsWhenEarlierConsentAllows) {
    storeConsent("Obtained", true);
    sdk::ConsentStandIn().setUpdateError("no route");
    makeService()->InisilizeAdmob();
    Engine::runFor(20.0);
    EXPECT_TRUE(loggedAt(LogLevel::Error, "Failed to gather consent with error: no route"));
    EXPECT_TRUE(flag1());
    EXPECT_EQ(menuLoads, 1);
}

TEST_F(ConsentFlowTest, RefusedConsentReachesTheMenuTenSecondsAfterTheFormCloses) {
    sdk::ConsentStandIn().setFound(Found::Required);
    sdk::ConsentStandIn().setFormAnswer(Answer::Refuse);
    makeService()->InisilizeAdmob();
    const double closed = runUntilGathered();

    // No frame has run since closed was taken, so this advances 9.9 s. If the handler logged at
    // 0.5 s, the clock now stands at 10.4 s and the menu must not be loaded; the 0.2 s step below
    // takes it to 10.6 s, past the ten-second mark at 10.5 s.
    Engine::runFor(closed + 9.9 - Time::gameClock());
    EXPECT_EQ(menuLoads, 0);
    EXPECT_NE(SceneManager::GetActiveScene().buildIndex, 1);
    Engine::runFor(0.2);
    EXPECT_EQ(menuLoads, 1);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
    EXPECT_FALSE(Logger::contains("Adapter "));
    EXPECT_FALSE(flag1());
}

// A failed start must put the state back to empty. Were it left at false, the second call would be
// taken for a repeat and ignored.
TEST_F(ConsentFlowTest, MobileAdsFailureReturnsToNotBegunSoALaterCallRetries) {
    sdk::ConsentStandIn().setFound(Found::NotRequired);
    sdk::MobileAdsStandIn().setInitSucceeds(false);
    auto* manager = makeService();
    manager->InisilizeAdmob();
    Engine::runFor(1.0);
    EXPECT_TRUE(loggedAt(LogLevel::Error, "Google Mobile Ads initialization failed."));
    EXPECT_FALSE(Velmora_Consent_Manager::_isInitialized.has_value());
    EXPECT_FALSE(flag1());

    // Drops the first attempt's lines, so the positions found below belong to the retry alone.
    Logger::clear();
    sdk::MobileAdsStandIn().setInitSucceeds(true);
    call(manager, "InitializeGoogleMobileAds");
    Engine::runFor(1.0);
    EXPECT_TRUE(flag1());
    EXPECT_EQ(Velmora_Consent_Manager::_isInitialized, std::optional<bool>(true));

    // One line per adapter, then the completion line and the separator, in that order.
    std::vector<std::string> lines;
    for (auto& l : Logger::captured()) lines.push_back(l.text);
    // Gives the position of the first line equal to the text, or the number of lines if there is
    // none. A missing adapter line therefore lands past the completion line and fails the
    // comparison.
    auto at = [&](const std::string& s) {
        return std::find(lines.begin(), lines.end(), s) - lines.begin();
    };
    const auto ready = at("Adapter StandInAdapter is Ready");
    const auto notReady = at("Adapter ExtraAdapter is NotReady");
    const auto complete = at("Google Mobile Ads initialization complete.");
    const auto separator = at(std::string(108, '.'));
    // Rules out a missing separator first, since its position would otherwise be the line count
    // and could pass for a real one.
    ASSERT_LT(separator, std::ssize(lines));
    EXPECT_LT(ready, complete);
    EXPECT_LT(notReady, complete);
    // The separator must follow the completion line directly, with no other line between them.
    EXPECT_EQ(separator, complete + 1);
}

TEST_F(ConsentFlowTest, FirstRunThroughTheAdServiceReachesTheMenu) {
    sdk::ConsentStandIn().setFound(Found::NotRequired);
    // Nothing calls the consent manager here: the enabled facade has to start the flow by itself,
    // as it does in the game.
    makeService(/*facadeEnabled=*/true);
    Engine::runFor(20.0);
    EXPECT_TRUE(flag1());
    EXPECT_EQ(menuLoads, 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
}

// One side operation: its registered name, the state to prepare, and the line and level it must
// log.
struct SideCase {
    const char* name;
    const char* op;
    std::function<void()> arrange;
    const char* expected;
    LogLevel level;
};
void PrintTo(const SideCase& c, std::ostream* os) { *os << c.name; }

class ConsentSideOpsTest : public ConsentFlowTest,
                           public ::testing::WithParamInterface<SideCase> {};

TEST_P(ConsentSideOpsTest, ReportsTheOutcome) {
    const SideCase& c = GetParam();
    auto* manager = makeService();
    // Has to follow makeService, because some cases run frames here and the service should already
    // be in the scene.
    c.arrange();
    call(manager, c.op);
    Engine::runFor(1.0);
    EXPECT_TRUE(loggedAt(c.level, c.expected)) << c.expected;
}

// The failing inspector case prepares nothing, so mobile ads are still uninitialized, and that
// failure is logged at normal level. The other cases first start an SDK call and run five frames
// so that its callback arrives before the operation. The privacy form's error is set last, after
// the consent update has completed.
INSTANTIATE_TEST_SUITE_P(
    Ops, ConsentSideOpsTest,
    ::testing::Values(
        SideCase{"InspectorFails", "OpenAdInspector", [] {},
                 "Ad Inspector failed to open with error: Mobile ads are not initialized",
                 LogLevel::Log},
        SideCase{"InspectorOpens", "OpenAdInspector",
                 [] {
                     sdk::MobileAds().initialize({});
                     Engine::runFrames(5);
                 },
                 "Ad Inspector opened successfully.", LogLevel::Log},
        SideCase{"PrivacyFormFails", "OpenPrivacyOptions",
                 [] {
                     sdk::Consent().requestConsentInfoUpdate({}, {});
                     Engine::runFrames(5);
                     sdk::ConsentStandIn().setFormAnswer(Answer::Error, "no form");
                 },
                 "Failed to show consent privacy form with error: no form", LogLevel::Error},
        SideCase{"PrivacyFormOpens", "OpenPrivacyOptions",
                 [] {
                     sdk::Consent().requestConsentInfoUpdate({}, {});
                     Engine::runFrames(5);
                 },
                 "Privacy form opened successfully.", LogLevel::Log}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsentFlowTest, ResetForgetsStoredConsent) {
    storeConsent("Obtained", true);
    auto* manager = makeService();
    // The console reads the answer through the registered field.
    const FieldInfo* field = Registry::find("Velmora_Consent_Manager")->field("CanRequestAds");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->toText(manager), "true");
    call(manager, "ResetConsentInformation");
    EXPECT_EQ(field->toText(manager), "false");
    // The file must go as well as the value in memory, or the next run would read the old consent
    // back.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "consent.json"));
}

}  // namespace
