/*
 * Runs the connectivity checker and its no-internet pop-up in a real engine scene, with
 * reachability forced on or off through a process-wide override instead of a network. A test loads
 * the checker, and where needed the ad service, from inline JSON, then steps the engine and looks
 * at three things: the pop-ups in the loaded scenes, the time scale and the log. The pop-up is
 * created from a prefab that each test registers under the name NoInternetPopup. Going offline
 * adds the pop-up and sets the time scale to 0; it ends through the checker's next look or, for
 * the time scale, through the retry button.
 */
#include "ads/connectivity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ads/ad_sdk_wrapper.h"
#include "ads/ad_service.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/core/time.h"
#include "platform/sdk/dispatch.h"
#include "platform/services/services.h"
#include "platform/ui/widgets.h"
#include "tests/sdk/sdk_fixture.h"

using namespace eng;
using gearloft::InternetChecker_Kivex;
using gearloft::NoInternetManager;
using gearloft::Velmora_AdManager;

namespace {

class ConnectivityTest : public eng::testing::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        Application::setReachabilityOverride(true);
        // The retry reference is a path from the prefab's root, so it has to follow any renaming
        // of the root or its child. The temporary stream closes at the end of the statement, so
        // the file is complete before it is registered.
        std::ofstream(dir_ / "NoInternetPopup.prefab.json") << R"({"objects": [
            {"name": "NoInternetPopup", "components": [
               {"type": "NoInternetManager", "btn_retry": {"ref": "NoInternetPopup/Retry"}} ],
             "children": [ {"name": "Retry", "components": [ {"type": "Button"} ]} ]} ]})";
        // Clearing comes before registering; the other way round it would drop the prefab just
        // added.
        Resources::clear();
        Resources::registerPrefab("NoInternetPopup",
                                  (dir_ / "NoInternetPopup.prefab.json").string());
    }
    void TearDown() override {
        Resources::clear();
        // The override is static and outlives the fixture, so an empty optional hands reachability
        // back before the next test.
        Application::setReachabilityOverride(std::nullopt);
        SdkTest::TearDown();
    }

    static void setOnline(bool on) { Application::setReachabilityOverride(on); }

    InternetChecker_Kivex* makeChecker() {
        auto doc = nlohmann::json::parse(R"({"objects": [ {"name": "Checker", "components": [
            {"type": "InternetChecker_Kivex"}, {"type": "InternetChecker"} ]} ]})");
        return loadObjects(doc, *Engine::activeScene(), "checker test")
            .front()
            ->GetComponent<InternetChecker_Kivex>();
    }

    // The ad service object, its own start-up held back.
    static Velmora_AdManager* makeAdService() {
        auto doc = nlohmann::json::parse(R"({"objects": [ {"name": "AdService", "components": [
            {"type": "Velmora_AdManager", "enabled": false, "QuillonAdManager": {"ref": "AdService"}},
            {"type": "Velmora_QuillonAdManager", "AdManager": {"ref": "AdService"}} ]} ]})");
        return loadObjects(doc, *Engine::activeScene(), "ads test")
            .front()
            ->GetComponent<Velmora_AdManager>();
    }

    // Searches every loaded scene and not just the active one, so a pop-up is counted wherever it
    // was placed and a duplicate in another scene can't hide.
    static std::vector<NoInternetManager*> popups() {
        std::vector<NoInternetManager*> out;
        for (Scene* s : Engine::loadedScenes())
            for (auto& go : s->objects())
                if (auto* m = go->GetComponent<NoInternetManager>()) out.push_back(m);
        return out;
    }
};

TEST_F(ConnectivityTest, LostNetworkShowsOnePopupAndFreezesUntilItReturns) {
    auto* checker = makeChecker();
    Engine::runFor(7.0);
    EXPECT_TRUE(popups().empty());
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);

    setOnline(false);
    // Five seconds of game time is enough for the checker to notice a change in either direction.
    Engine::runFor(5.0);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(checker->popup.get(), popups()[0]->gameObject());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(Logger::count("Internet not avail"), 1u);

    // Offline for a long while: still the one pop-up, and the check keeps running frozen.
    Engine::runFor(120.0);
    EXPECT_EQ(popups().size(), 1u);
    EXPECT_EQ(Logger::count("Internet not avail"), 1u);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);

    setOnline(true);
    // Time scale is still 0 when this run starts, so the pop-up can only go if the checker's wait
    // doesn't depend on scaled time.
    Engine::runFor(5.0);
    EXPECT_TRUE(popups().empty());
    // The checker's own reference must read as empty too, or it would still point at the removed
    // pop-up.
    EXPECT_FALSE(checker->popup);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(Logger::count("ALL SET..."), 1u);

    // And it keeps watching.
    setOnline(false);
    Engine::runFor(5.0);
    EXPECT_EQ(popups().size(), 1u);
}

TEST_F(ConnectivityTest, RetryButtonRunsTheAdServiceRetry) {
    auto* ads = makeAdService();
    setOnline(false);
    makeChecker();
    // Two frames suffice here because the checker looks as soon as it starts, without first
    // waiting out an interval.
    Engine::runFrames(2);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    auto* retry = popups()[0]->btn_retry.get();
    ASSERT_NE(retry, nullptr);

    // Still offline: nothing changes.
    EXPECT_TRUE(retry->Click());
    Engine::runFrames(2);
    EXPECT_EQ(popups().size(), 1u);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    // Flag 0 is what the ad service's retry sets, so false shows that a press while offline got no
    // further.
    EXPECT_FALSE(ads->QuillonAdManager->isInisilized[0]);

    // Back online: the ad service's Retry runs at the press; the checker's pop-up goes at
    // its next check.
    setOnline(true);
    EXPECT_TRUE(retry->Click());
    // No frame has run since the click, so the time scale and flag 0 were changed inside the click
    // itself and not by the checker.
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(ads->QuillonAdManager->isInisilized[0]);
    Engine::runFor(5.0);
    EXPECT_TRUE(popups().empty());
}

TEST_F(ConnectivityTest, RetryWithoutAnAdServiceIsHarmless) {
    setOnline(false);
    makeChecker();
    Engine::runFrames(2);
    ASSERT_EQ(popups().size(), 1u);
    setOnline(true);
    // With no ad service loaded the press is still accepted, but it finds nothing to run and
    // leaves the time scale alone.
    EXPECT_TRUE(popups()[0]->btn_retry->Click());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f) << "only the checker's next look unfreezes";
    Engine::runFor(5.0);
    EXPECT_TRUE(popups().empty());
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace
