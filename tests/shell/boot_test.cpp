#include <memory>
#include <string>
#include <vector>

#include "ads/ad_ids.h"
#include "ads/ad_sdk_wrapper.h"
#include "ads/ad_service.h"
#include "ads/analytics_wrapper.h"
#include "platform/core/scene_file.h"
#include "platform/input/input.h"
#include "platform/runtime.h"
#include "platform/sdk/ad_mediation.h"
#include "platform/sdk/analytics.h"
#include "platform/store/settings_store.h"
#include "shell/loading.h"
#include "shell/progress_keys.h"
#include "shell/shortcuts.h"
#include "shell/splash.h"
#include "tests/sdk/sdk_fixture.h"

using namespace eng;
using namespace gearloft;

namespace {

// Stands in for the menu or the HUD: shows its cover and runs the cover's sequence itself.
struct CoverHost : Behaviour {
    Ref<GameObject> fakeLoading;
    void InitFakeLoading(const std::string& sceneName) {
        fakeLoading->SetActive(true);
        // The host starts the coroutine, so it runs on the host and goes on when the cover is
        // hidden or destroyed halfway.
        StartCoroutine(fakeLoading->GetComponent<FakeLoading>()->LoadScene(sceneName));
    }
};

class BootTest : public eng::testing::SdkTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the resets here run while its
        // environment exists.
        SdkTest::SetUp();
        Runtime::installHooks();
        Input::reset();
        Application::resetQuit();
        Prefs().DeleteAll();
        // The cover, the loader and the shortcuts are given scenes by name, so the names used in
        // the tests must be registered. The looped tests call Engine::reset and still load these
        // scenes, so the registrations have to survive that call.
        for (auto [name, index] : {std::pair{"Splash", 0}, {"MainMenu", 1}, {"Gameplay", 2}})
            SceneManager::registerScene({name, index, {}, {}});
    }
    void TearDown() override {
        Input::reset();
        Application::resetQuit();
        Prefs().DeleteAll();
        SdkTest::TearDown();
    }

    // The ad service with its wrapper and ids, its own start-up held back so only the cover
    // talks to it.
    void makeAdService() {
        GameObject* go = Engine::createObject("AdService");
        auto* ids = go->AddComponent<Velmora_Ids>();
        auto* wrapper = go->AddComponent<Velmora_QuillonAdManager>();
        auto* service = go->AddComponent<Velmora_AdManager>();
        // The three components point at each other through plain fields, which a scene would
        // normally fill in. Both directions are set, since the cover reaches the wrapper through
        // the service.
        wrapper->Ids = ids;
        wrapper->AdManager = service;
        service->QuillonAdManager = wrapper;
        service->setEnabled(false);
        wrapper->setEnabled(false);
        mrecUnit_ = ids->Applovin_Mrec_adUnitId;
        sdk::Mediation().createMRec(mrecUnit_, sdk::AdViewPosition::Centered);
    }
    bool mrecShowing() const { return sdk::MediationStandIn().isShowing(mrecUnit_); }

    struct Cover {
        CoverHost* host;
        GameObject* cover;
    };
    Cover makeCover() {
        GameObject* cover = Engine::createObject("FakeLoading");
        cover->AddComponent<FakeLoading>();
        // The cover starts hidden, so a test that finds it active knows that InitFakeLoading
        // showed it.
        cover->SetActive(false);
        auto* host = Engine::createObject("Menu")->AddComponent<CoverHost>();
        host->fakeLoading = cover;
        return {host, cover};
    }

    struct Splash {
        Gearloft_Splash* splash;
        Image* bar;
        GameObject* picture;
    };
    // The picture starts inactive and the bar empty, so a later change to either must come from
    // the splash. The fields are filled in after AddComponent but before a frame has run, so they
    // are in place for its first update.
    Splash makeSplash(float waitTime) {
        GameObject* picture = Engine::createObject("SplashScreen");
        picture->SetActive(false);
        auto* bar = Engine::createObject("Bar")->AddComponent<Image>();
        bar->setFillAmount(0);
        auto* splash = Engine::createObject("Splash")->AddComponent<Gearloft_Splash>();
        splash->splash_Wait_Timer = waitTime;
        splash->splashScreen = picture;
        splash->progressBar = bar;
        return {splash, bar, picture};
    }

    static std::string activeScene() { return SceneManager::GetActiveScene().name; }

    // Empty until makeAdService runs, so mrecShowing is only meaningful after that call.
    std::string mrecUnit_;
};

// ---- splash --------------------------------------------------------------------------------

TEST_F(BootTest, SplashFillsTheBarOverItsWaitTimeAndWritesLevelSelection) {
    // Seeding 7 makes the later 0 proof of a write. Reading with a default of -1 also tells a
    // stored 0 from a missing key.
    Prefs().SetInt(Keys::levelselection, 7);
    auto s = makeSplash(3.0f);
    Engine::runFor(1.5);
    EXPECT_EQ(Prefs().GetInt(Keys::levelselection, -1), 0);
    EXPECT_TRUE(Prefs().HasKey(Keys::levelselection));
    EXPECT_TRUE(s.picture->activeSelf());
    EXPECT_NEAR(s.bar->fillAmount(), 0.5f, 0.01f);
    // 2.9 of 3 seconds have now passed, a fill of about 0.967, which must still be below full.
    Engine::runFor(1.4);
    EXPECT_LT(s.bar->fillAmount(), 0.99f);
    // This reaches 3.0 seconds plus one frame at 60 frames a second, so rounding in the summed
    // frame times can't leave the bar just short.
    Engine::runFor(0.1 + 1.0 / 60.0);
    EXPECT_FLOAT_EQ(s.bar->fillAmount(), 1.0f);
    // The splash never leaves its scene by itself.
    Engine::runFor(5);
    EXPECT_EQ(activeScene(), "");
}

TEST_F(BootTest, SplashWithNoWaitTimeIsFullOnTheFirstFrame) {
    // Neither zero nor a negative wait can serve as a divisor for the fill, so both must lead
    // straight to a full bar.
    for (float waitTime : {0.0f, -1.0f}) {
        Engine::reset();
        auto s = makeSplash(waitTime);
        frame();
        EXPECT_FLOAT_EQ(s.bar->fillAmount(), 1.0f) << waitTime;
    }
    // Even when the game is already paused.
    Engine::reset();
    auto s = makeSplash(0);
    // At time scale 0 no scaled time passes, so the full bar can't come from elapsed time.
    Time::setTimeScale(0);
    frame();
    EXPECT_FLOAT_EQ(s.bar->fillAmount(), 1.0f);
}

TEST_F(BootTest, SplashBarFreezesWhilePausedAndContinuesAfter) {
    auto s = makeSplash(3.0f);
    Engine::runFor(1.0);
    const float before = s.bar->fillAmount();
    EXPECT_NEAR(before, 1.0f / 3.0f, 0.01f);
    Time::setTimeScale(0);
    // Ten seconds would fill this three-second bar several times over if it counted real time
    // instead of scaled time.
    Engine::runFor(10);
    EXPECT_FLOAT_EQ(s.bar->fillAmount(), before);
    Time::setTimeScale(1);
    Engine::runFor(1.0);
    EXPECT_NEAR(s.bar->fillAmount(), 2.0f / 3.0f, 0.01f);
    // The unpaused time now adds up to 3.1 seconds, just past the wait.
    Engine::runFor(1.1);
    EXPECT_FLOAT_EQ(s.bar->fillAmount(), 1.0f);
}

TEST_F(BootTest, SplashSendsItsScreenEventThroughTheAdService) {
    GameObject* go = Engine::createObject("AdService");
    auto* analytics = go->AddComponent<Velmora_QuillonAnalytics>();
    auto* service = go->AddComponent<Velmora_AdManager>();
    service->QuillonAnalytics = analytics;
    service->setEnabled(false);
    // The wrapper's flag and the SDK's collection switch are both turned on by hand. This is done
    // before the splash exists, because it logs its event within its first frame.
    analytics->isFirebaseInitialized = true;
    sdk::Analytics().setAnalyticsCollectionEnabled(true);
    makeSplash(3.0f);
    frame();
    EXPECT_EQ(sdk::AnalyticsStandIn().count("Splash_Screen"), 1u);
}

// ---- the timed cover -----------------------------------------------------------------------

TEST_F(BootTest, CoverShowsTheMrecAtOnceAndHidesItJustBeforeTheSwitch) {
    makeAdService();
    auto c = makeCover();
    c.host->InitFakeLoading("MainMenu");
    EXPECT_TRUE(c.cover->activeSelf());
    EXPECT_TRUE(mrecShowing());
    // The cover lasts five seconds, so at 4.9 the ad must still be up and the scene unchanged.
    Engine::runFor(4.9);
    EXPECT_TRUE(mrecShowing());
    EXPECT_EQ(activeScene(), "");
    while (mrecShowing() && Time::realClock() < 6) frame();
    // The loop above gives up at six seconds, so an MREC that never hides fails here instead of
    // hanging the test. The tolerance is one and a half frames, 0.025 seconds.
    EXPECT_NEAR(Time::realClock(), 5.0, 1.5 / 60.0);
    EXPECT_EQ(activeScene(), "") << "the MREC goes before the scene does";
    // The switch takes one more frame, which shows that hiding the ad and changing the scene are
    // separate steps in that order.
    frame();
    EXPECT_EQ(activeScene(), "MainMenu");
    EXPECT_FALSE(mrecShowing());
}

TEST_F(BootTest, EmptyNameCoverHidesAfterFiveRealSecondsEvenWhilePaused) {
    makeAdService();
    auto c = makeCover();
    Time::setTimeScale(0);
    // An empty name means there is no scene to load: the cover hides itself at the end instead.
    // The time scale is already 0 here, so only real time can end the wait.
    c.host->InitFakeLoading("");
    Engine::runFor(4.9);
    EXPECT_TRUE(c.cover->activeSelf());
    EXPECT_TRUE(mrecShowing());
    Engine::runFor(0.2);
    EXPECT_FALSE(c.cover->activeSelf());
    EXPECT_FALSE(mrecShowing());
    EXPECT_EQ(activeScene(), "");
}

TEST_F(BootTest, CoverSequenceBelongsToTheHostNotTheCover) {
    struct Case {
        const char* scene;
        bool destroyCover;
    };
    // The cases cover hiding and destroying the cover, with and without a scene to load. Every one
    // of them must still take the ad down.
    for (Case k : {Case{"Gameplay", false}, Case{"", true}, Case{"Gameplay", true}}) {
        Engine::reset();
        makeAdService();
        auto c = makeCover();
        c.host->InitFakeLoading(k.scene);
        Engine::runFor(1);
        if (k.destroyCover)
            Destroy(c.cover);
        else
            c.cover->SetActive(false);
        // One second plus 4.5 makes 5.5, safely past the five-second end of the sequence.
        Engine::runFor(4.5);
        EXPECT_FALSE(mrecShowing()) << k.scene << k.destroyCover;
        // With an empty name no scene is loaded and the active name stays empty, so one comparison
        // serves both kinds of case.
        EXPECT_EQ(activeScene(), k.scene) << k.destroyCover;
    }
}

// The ad is optional for the cover: with no service at all, the five-second timing and the scene
// load must stay the same.
TEST_F(BootTest, CoverWithoutTheAdServiceStillCoversAndLoads) {
    auto c = makeCover();
    c.host->InitFakeLoading("Gameplay");
    Engine::runFor(4.9);
    EXPECT_TRUE(c.cover->activeSelf());
    EXPECT_EQ(activeScene(), "");
    Engine::runFor(0.2);
    EXPECT_EQ(activeScene(), "Gameplay");

    // An ad service without its wrapper is skipped the same way.
    Engine::reset();
    auto* service = Engine::createObject("AdService")->AddComponent<Velmora_AdManager>();
    service->setEnabled(false);
    auto d = makeCover();
    d.host->InitFakeLoading("");
    Engine::runFor(5.1);
    EXPECT_FALSE(d.cover->activeSelf());
}

// ---- the progress loader -------------------------------------------------------------------

TEST_F(BootTest, LoadingScreenBarFollowsTheAsyncProgress) {
    GameObject* ui = Engine::createObject("LoadingUI");
    ui->SetActive(false);
    auto* bar = Engine::createObject("LoadingBar")->AddComponent<Image>();
    auto* screen = Engine::createObject("Loader")->AddComponent<LoadingScreen>();
    screen->LoadingScreenUI = ui;
    screen->LoadingBar = bar;
    screen->StartCoroutine(screen->LoadScene("Gameplay"));
    // No frame has run yet, so StartCoroutine must have run the sequence up to its first wait,
    // showing the UI and starting the load.
    ASSERT_TRUE(screen->async);
    EXPECT_TRUE(ui->activeSelf());
    // This copy keeps the operation alive after the loader itself is gone with its scene.
    std::shared_ptr<AsyncOperation> op = screen->async;
    std::vector<float> seen{bar->fillAmount()};
    EXPECT_FLOAT_EQ(seen.back(), 0.0f);
    // The limit of 20 readings ends the loop if the load never finishes.
    while (!op->isDone && seen.size() < 20) {
        frame();
        // Once the load is done the scene has switched, so the bar made in the old scene must not
        // be read any more.
        if (op->isDone) break;
        EXPECT_FLOAT_EQ(bar->fillAmount(), op->progress);
        seen.push_back(bar->fillAmount());
    }
    EXPECT_EQ(activeScene(), "Gameplay");
    // Three readings give at least two steps to compare, so the strict rise below is really
    // tested.
    ASSERT_GE(seen.size(), 3u);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_LT(seen.back(), 1.0f);
}

// ---- keyboard shortcuts --------------------------------------------------------------------

TEST_F(BootTest, ShortcutsActOnTheirKeyOnly) {
    struct Case {
        const char* component;  // as a scene file gives it
        KeyCode other, key;
        const char* scene;  // expected after the key; nullptr: quit
    };
    // Each entry pairs the key that should act with one that should not. In the F5 entry the other
    // key is R, which shows that a key set in the scene replaces the default instead of adding to
    // it.
    const Case cases[] = {
        {R"({"type": "ChangeSceneWithReturn", "scene": "Gameplay"})", KeyCode::R, KeyCode::Return,
         "Gameplay"},
        // No key set in the scene: R.
        {R"({"type": "RestartScene", "Scene": "MainMenu"})", KeyCode::Return, KeyCode::R,
         "MainMenu"},
        {R"({"type": "RestartScene", "RestartKey": "F5", "Scene": "Gameplay"})", KeyCode::R,
         KeyCode::F5, "Gameplay"},
        {R"({"type": "Quit", "esc": "Escape"})", KeyCode::Return, KeyCode::Escape, nullptr},
    };
    for (const Case& k : cases) {
        Engine::reset();
        // The acting key is never released at the end of a case. Without this reset, the R held
        // after the default restart case would still be down in the F5 case.
        Input::reset();
        Application::resetQuit();
        // The text goes through fmt, so doubled braces stand for literal ones and the single pair
        // takes the component.
        auto doc = json::parse(
            fmt::format(R"({{"objects": [{{"name": "Keys", "components": [{}]}}]}})", k.component));
        loadObjects(doc, *Engine::activeScene(), "Shortcuts.scene.json");
        frame();
        Input::pressKey(k.other);
        frame();
        Input::releaseKey(k.other);
        frame();
        EXPECT_EQ(activeScene(), "") << k.component;
        EXPECT_FALSE(Application::quitRequested()) << k.component;
        Input::pressKey(k.key);
        // The press is read in the first frame, and the second gives a scene load time to take
        // effect.
        frame();
        frame();
        if (k.scene) {
            EXPECT_EQ(activeScene(), k.scene) << k.component;
        } else {
            EXPECT_TRUE(Application::quitRequested()) << k.component;
        }
    }
}

}  // namespace
