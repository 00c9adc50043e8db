// Keys and pad buttons pressed at the window: ads and pop-ups take them first, the world's
// shortcuts never act on a press that closed something, and E, P and Escape play.
#include "ads/popup_closer.h"
#include "platform/sdk/ad_mediation.h"
#include "platform/services/services.h"
#include "tests/window/open_world_window.h"

namespace gearloft::testing {
namespace {

using namespace eng;

// Presses keys and pad buttons in the open world and checks which layer reacts: the ad on top, the
// pop-up under it, or the world's own shortcuts. Helpers first bring the world to a known state;
// each test then presses and reads the result from the active flags of the hint and pause menu,
// the time scale, the quit flag and whether the player is in a car. The menu fixture further down
// makes the same check of an ad over the main menu.
class KeysWorldTest : public OpenWorldWindow {
protected:
    WindowOptions options() const override {
        WindowOptions o = OpenWorldWindow::options();
        o.interactive = true;  // ads wait to be closed, as for a player
        return o;
    }
    GameObject* hint() {
        Transform* t = GameObject::Find("Canvas")->transform()->Find("First Time Hint");
        return t ? t->gameObject() : nullptr;
    }
    // Looked up afresh on each call, so the canvas must be in the loaded scene. The tests read
    // activeSelf on the result while the menu is closed, so the lookup has to reach inactive
    // children too.
    GameObject* pauseMenu() {
        Transform* t = GameObject::Find("Canvas")->transform()->Find("Pause Menu");
        return t ? t->gameObject() : nullptr;
    }
    // Next to car 0's checkpoint, where the get-in button shows.
    void walkUpToFirstCar() {
        GameObject* car = gm->gameManager_Player_Cars.at(0).get();
        auto* checkpoint = car->GetComponentInChildren<VL_Car_Checkpoint>();
        ASSERT_TRUE(checkpoint);
        // The player is placed at the checkpoint directly instead of walking; the frames after it
        // let the world notice and show the button.
        gm->gameManager_Player->transform()->setPosition(checkpoint->transform()->position() +
                                                         Vector3{0, -0.4f, 0});
        frames(12);
        ASSERT_TRUE(hud->btn_sitOut->gameObject()->activeInHierarchy());
    }
    // An app-open ad up over the world.
    void showAd() {
        // Loading comes before showing, with the same id and a few frames between. The closing
        // assertion matters: without an ad really up, a later check that it closed would pass for
        // nothing.
        auto& ads = sdk::MediationStandIn();
        ads.loadAppOpenAd("keys-ad");
        frames(4);
        ads.showAppOpenAd("keys-ad");
        frames(2);
        ASSERT_TRUE(ads.isShowing(sdk::AdFormat::AppOpen));
    }
};

TEST_F(KeysWorldTest, APopUpTakesReturnAndEscapeAndTheWorldBehindItDoesNotAct) {
    GameObject* h = hint();
    ASSERT_TRUE(h);
    h->SetActive(true);
    frames();
    // Return goes first because the hint must survive it; Escape then takes the hint away.
    key(SDL_SCANCODE_RETURN);
    ASSERT_EQ(SceneManager::GetActiveScene().name, "Gameplay") << "still in the world";
    EXPECT_TRUE(h->activeSelf());
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(h->activeSelf()) << "Escape dismisses it";
    EXPECT_EQ(Time::timeScale(), 1.0f) << "and does not also pause the world";
    EXPECT_FALSE(pauseMenu()->activeSelf());
    EXPECT_FALSE(Application::quitRequested());

    // With the pad, B dismisses it.
    h->SetActive(true);
    frames();
    pad(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(h->activeSelf());
}

TEST_F(KeysWorldTest, EscapeOrBClosesAnAdAndNothingBehindItHearsThePress) {
    GameObject* h = hint();
    ASSERT_TRUE(h);
    // With the hint up under the ad, one Escape has two things it could close, and only the upper
    // one may go.
    h->SetActive(true);
    frames();
    showAd();
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(sdk::MediationStandIn().isShowing(sdk::AdFormat::AppOpen));
    EXPECT_TRUE(h->activeSelf()) << "the pop-up under the ad stays";
    EXPECT_FALSE(Application::quitRequested());

    showAd();
    pad(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(sdk::MediationStandIn().isShowing(sdk::AdFormat::AppOpen));
    EXPECT_TRUE(h->activeSelf());

    // Keys that are not the ad's do nothing behind it either.
    h->SetActive(false);
    // The hint is hidden so that it cannot be what stops P: now only the ad stands between the key
    // and the pause.
    frames();
    showAd();
    key(SDL_SCANCODE_P);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(sdk::MediationStandIn().isShowing(sdk::AdFormat::AppOpen));
}

TEST_F(KeysWorldTest, EGetsInAndOutAndPOrEscapePausesAndResumes) {
    walkUpToFirstCar();
    Text* label = hud->btn_sitOut->gameObject()->GetComponentInChildren<Text>(true);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, "Get in / out (E)") << "the prompt shows the key";
    key(SDL_SCANCODE_E);
    EXPECT_TRUE(gm->isPlayerInCar);
    frames(30);
    key(SDL_SCANCODE_E);
    EXPECT_FALSE(gm->isPlayerInCar);

    struct Case {
        SDL_Scancode pause, resume;
    };
    // Each key pauses and resumes by itself, then P pauses and Escape resumes. Every round ends
    // with the time scale back at 1, which the next one needs to start from.
    for (Case c :
         {Case{SDL_SCANCODE_P, SDL_SCANCODE_P}, Case{SDL_SCANCODE_ESCAPE, SDL_SCANCODE_ESCAPE},
          Case{SDL_SCANCODE_P, SDL_SCANCODE_ESCAPE}}) {
        SCOPED_TRACE(SDL_GetScancodeName(c.pause));
        key(c.pause);
        EXPECT_EQ(Time::timeScale(), 0.0f) << "paused";
        EXPECT_TRUE(pauseMenu()->activeSelf());
        key(c.resume);
        EXPECT_EQ(Time::timeScale(), 1.0f) << "resumed";
        EXPECT_FALSE(pauseMenu()->activeSelf());
    }
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Gameplay");
    EXPECT_FALSE(Application::quitRequested());
}

TEST_F(KeysWorldTest, ThePadGetsInWithYAndPausesWithStart) {
    walkUpToFirstCar();
    pad(SDL_CONTROLLER_BUTTON_Y);
    EXPECT_TRUE(gm->isPlayerInCar);
    frames(30);
    pad(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // E would let the player out if the world were running; Y doing so after the resume shows that
    // the pause was what held it back.
    key(SDL_SCANCODE_E);
    EXPECT_TRUE(gm->isPlayerInCar) << "no getting out while paused";
    pad(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    pad(SDL_CONTROLLER_BUTTON_Y);
    EXPECT_FALSE(gm->isPlayerInCar);
}

// The menu as the game ships it, with an app-open ad up over it as at the first start.
class KeysMenuTest : public WindowTest {
protected:
    WindowOptions options() const override {
        WindowOptions o = WindowTest::options();
        o.interactive = true;
        return o;
    }
    void SetUp() override {
        WindowTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to stop by
        // itself before it loads a scene.
        if (IsSkipped()) return;
        useBundledContent();
        // Stored settings and the quit flag are cleared before the scene loads, so the menu starts
        // without anything an earlier test left.
        Prefs().DeleteAll();
        Application::resetQuit();
        SceneManager::LoadScene("MainMenu");
        frames(10);
    }
    void TearDown() override {
        WindowTest::TearDown();
        // Both outlive the fixture, so they are cleared again for whichever test runs next.
        Prefs().DeleteAll();
        Application::resetQuit();
    }
};

TEST_F(KeysMenuTest, EscapeClosesTheAppOpenAdAndNeverQuitsFromTheMenu) {
    auto& ads = sdk::MediationStandIn();
    ads.loadAppOpenAd("keys-ad");
    frames(4);
    ads.showAppOpenAd("keys-ad");
    frames(2);
    ASSERT_TRUE(ads.isShowing(sdk::AdFormat::AppOpen));
    for (SDL_Scancode sc : {SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE, SDL_SCANCODE_TAB}) key(sc);
    EXPECT_TRUE(ads.isShowing(sdk::AdFormat::AppOpen)) << "only Escape closes it";
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(ads.isShowing(sdk::AdFormat::AppOpen));
    EXPECT_FALSE(Application::quitRequested()) << "the press was the ad's";
    // No ad is left to take this second press, so it tests the menu's own answer to Escape.
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(Application::quitRequested()) << "quitting is the menu's Exit";
    EXPECT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
}

}  // namespace
}  // namespace gearloft::testing
