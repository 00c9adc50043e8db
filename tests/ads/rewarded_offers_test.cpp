/*
 * Plays rewarded ads against a menu scene built from JSON and checks what each offer counts,
 * stores, pays and shows. Setup starts the ad service and lets simulated time run until the menu
 * scene is active. A test then taps a button or calls an offer directly, runs the clock past the
 * ad's end, and reads the label, the saved preferences and the pop-up. Preferences and the HUD
 * events are shared by the whole process, so both are cleared before and after a test. An offer's
 * count is saved under its object's name, which is why it survives a scene reload.
 */
#include "ads/rewarded_offers.h"

#include <climits>
#include <stdexcept>

#include "ads/hud_rewards.h"
#include "platform/store/settings_store.h"
#include "shell/main_menu.h"
#include "tests/ads/ad_service_fixture.h"

using namespace eng;
using gearloft::GameplayHudLink;
using gearloft::RewardedAdConfig;
using gearloft::VL_MainMenuManager;
using gearloft::testing::AdServiceTest;

namespace {

// A menu with its reward pop-up and two offer buttons, each with its counter label.
constexpr const char* kMenuScene = R"({"objects": [
  {"name": "Menu", "components": [
      {"type": "VL_MainMenuManager", "RewardHasBeenGranted": {"ref": "Canvas/RewardGranted"}}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "RewardGranted", "active": false},
      {"name": "BikeOffer", "components": [
          {"type": "Button", "onClick": [
              {"target": "Canvas/BikeOffer", "component": "RewardedAdConfig", "method": "rewardedunlockBike"}]},
          {"type": "RewardedAdConfig", "TotalCount": 2, "counter": {"ref": "Canvas/BikeOffer/Count"}}],
       "children": [{"name": "Count", "components": [{"type": "Text"}]}]},
      {"name": "CarOffer", "components": [
          {"type": "Button", "onClick": [
              {"target": "Canvas/CarOffer", "component": "RewardedAdConfig", "method": "rewardedunlockCar"}]},
          {"type": "RewardedAdConfig", "TotalCount": 2, "counter": {"ref": "Canvas/CarOffer/Count"}}],
       "children": [{"name": "Count", "components": [{"type": "Text"}]}]}]}]})";

class RewardedOffersTest : public AdServiceTest {
protected:
    // Order matters: the scene must be registered before the ad service starts, because the
    // service itself moves on to "MainMenu" while the clock runs. Saved counts are wiped before
    // that, since the offers take their starting count from the preferences.
    void SetUp() override {
        AdServiceTest::SetUp();
        Prefs().DeleteAll();
        GameplayHudLink::OnDummyPanelRewarded2x.RemoveAllListeners();
        GameplayHudLink::hideDummyCarPanel.RemoveAllListeners();
        // The app-open ad of the menu's start stays out of the way.
        mediation().setFill(sdk::AdFormat::AppOpen, sdk::FillMode::None);
        // The menu the ad service moves to once consent is settled, as at start-up.
        SceneManager::registerScene({"MainMenu", 1, {}, [this](Scene& s) {
                                         // The text is parsed when the scene loads, not when it is
                                         // registered, so a later change of sceneText_ takes
                                         // effect at the next load.
                                         loadObjects(nlohmann::json::parse(sceneText_), s,
                                                     "offers");
                                     }});
        makeAdService();
        // Long enough for the start-up to reach the menu; the assertion below stops the test here
        // if it has not, before a lookup can fail in a less telling way.
        Engine::runFor(11.5);
        ASSERT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
    }
    // The HUD events are static and outlive the test, while the listeners added below capture its
    // local counters by reference. Left in place, they would write to dead variables when a later
    // test fires the event.
    void TearDown() override {
        GameplayHudLink::OnDummyPanelRewarded2x.RemoveAllListeners();
        GameplayHudLink::hideDummyCarPanel.RemoveAllListeners();
        Prefs().DeleteAll();
        AdServiceTest::TearDown();
    }

    // Swaps the scene text and loads the menu scene again; the short run lets the requested load
    // happen. Preferences are kept, so this acts as a return to the menu. Look the offers up again
    // afterwards, since a reference from offer() belongs to the scene loaded before.
    void loadOffers(std::string text = kMenuScene) {
        sceneText_ = std::move(text);
        SceneManager::LoadScene("MainMenu");
        Engine::runFor(0.1);
    }
    static RewardedAdConfig& offer(const char* path) {
        GameObject* go = GameObject::Find(path);
        EXPECT_NE(go, nullptr) << path;
        return *go->GetComponent<RewardedAdConfig>();
    }
    static std::string label(const char* path) { return offer(path).counter->text; }
    // Relies on Find passing over inactive objects: the pop-up is in the scene from the start, but
    // inactive, so it is found once something has shown it.
    static bool granted() { return GameObject::Find("Canvas/RewardGranted") != nullptr; }
    // Puts the pop-up away between two ads, so that a later granted() proves it was shown again
    // and not left over from the first.
    static void hideGranted() {
        VL_MainMenuManager::Instance->RewardHasBeenGranted->SetActive(false);
    }
    static void tap(const char* path) {
        ASSERT_TRUE(GameObject::Find(path)->GetComponent<Button>()->Click());
    }
    // One rewarded ad from the tap to its close and the next ad loaded.
    void watch(const char* path) {
        // Without a loaded ad the tap would count nothing, and a test that expects no progress
        // would pass for the wrong reason.
        ASSERT_TRUE(mediation().isReady(sdk::AdFormat::Rewarded));
        tap(path);
        Engine::runFor(mediation().showSeconds() + 0.5);
    }
    // Both ends are included. An item is owned when its key holds 1; a key never written reads as
    // 0 and makes the answer false.
    static bool ownsAll(int from, int to) {
        for (int i = from; i <= to; ++i)
            if (Prefs().GetInt("CurrentGun" + std::to_string(i)) != 1) return false;
        return true;
    }

    // Read by the scene loader registered in SetUp at every load, so set it before asking for the
    // scene.
    std::string sceneText_ = kMenuScene;
};

// With a total of 2 the count goes 0, 1, then 2, which pays and drops it back to 0. The button
// stays usable, so the bike offer can be earned again.
TEST_F(RewardedOffersTest, BikeOfferPaysOnSecondEarnedAdAndStartsAgain) {
    // The scene gives the offer no ItemName, so it takes its object's name, which is also the
    // preference key checked below.
    EXPECT_EQ(offer("Canvas/BikeOffer").ItemName, "BikeOffer");
    EXPECT_EQ(label("Canvas/BikeOffer"), "0/2");

    watch("Canvas/BikeOffer");
    EXPECT_EQ(label("Canvas/BikeOffer"), "1/2");
    EXPECT_EQ(Prefs().GetInt("BikeOffer"), 1);
    EXPECT_EQ(Prefs().GetInt("CurrentGun8"), 0);
    EXPECT_FALSE(granted()) << "nothing granted yet, so no pop-up";

    watch("Canvas/BikeOffer");
    EXPECT_TRUE(ownsAll(8, 15));
    EXPECT_EQ(Prefs().GetInt("UnlockAllBikes"), 1);
    EXPECT_EQ(label("Canvas/BikeOffer"), "0/2");
    EXPECT_EQ(Prefs().GetInt("BikeOffer"), 0);
    EXPECT_TRUE(granted());
    EXPECT_TRUE(GameObject::Find("Canvas/BikeOffer")->GetComponent<Button>()->interactable);
}

// Unlike the bike offer, a car payout leaves the count at the total and switches the button off.
TEST_F(RewardedOffersTest, CarOfferKeepsItsCountAndDisablesItsButton) {
    watch("Canvas/CarOffer");
    EXPECT_EQ(label("Canvas/CarOffer"), "1/2");
    EXPECT_EQ(Prefs().GetInt("CurrentGun1"), 0);
    EXPECT_TRUE(granted()) << "the car offer shows the pop-up after every ad";
    hideGranted();

    watch("Canvas/CarOffer");
    EXPECT_TRUE(ownsAll(0, 9));
    EXPECT_EQ(Prefs().GetInt("UnlockAllCars"), 1);
    EXPECT_EQ(label("Canvas/CarOffer"), "2/2");
    EXPECT_EQ(Prefs().GetInt("CarOffer"), 2);
    EXPECT_TRUE(granted());
    auto* button = GameObject::Find("Canvas/CarOffer")->GetComponent<Button>();
    EXPECT_FALSE(button->interactable);
    EXPECT_FALSE(button->Click()) << "a paid-out car offer takes no more taps";
    EXPECT_EQ(label("Canvas/BikeOffer"), "0/2") << "the other offer is untouched";
}

TEST_F(RewardedOffersTest, SkippedOrMissingAdCountsNothing) {
    mediation().setNextRewardOutcome(sdk::RewardOutcome::Skipped);
    watch("Canvas/BikeOffer");
    // The bike ad's close has already loaded the ad the car offer plays next, so that one still
    // shows. It is the load after it that fails, which leaves nothing ready for the third tap.
    mediation().setFill(sdk::AdFormat::Rewarded, sdk::FillMode::None);  // the next load fails
    mediation().setNextRewardOutcome(sdk::RewardOutcome::Skipped);
    watch("Canvas/CarOffer");

    ASSERT_FALSE(mediation().isReady(sdk::AdFormat::Rewarded));
    tap("Canvas/BikeOffer");
    Engine::runFor(3.0);

    EXPECT_EQ(label("Canvas/BikeOffer"), "0/2");
    EXPECT_EQ(label("Canvas/CarOffer"), "0/2");
    // Checks for the key and not for a value of 0: an ad that was not earned must not write the
    // count at all.
    EXPECT_FALSE(Prefs().HasKey("BikeOffer"));
    EXPECT_FALSE(Prefs().HasKey("CarOffer"));
    EXPECT_FALSE(granted());
}

TEST_F(RewardedOffersTest, ProgressSurvivesASceneReload) {
    watch("Canvas/BikeOffer");
    watch("Canvas/CarOffer");
    watch("Canvas/CarOffer");  // paid out; the count stays at 2

    loadOffers();
    EXPECT_EQ(label("Canvas/BikeOffer"), "1/2");
    EXPECT_EQ(label("Canvas/CarOffer"), "2/2");
    // The count is saved but the button's disabled state is not, so a paid-out car offer can be
    // tapped again after a reload. That is how the count reaches 3 below.
    EXPECT_TRUE(GameObject::Find("Canvas/CarOffer")->GetComponent<Button>()->interactable);

    EXPECT_FALSE(granted());
    watch("Canvas/CarOffer");
    EXPECT_EQ(label("Canvas/CarOffer"), "3/2") << "a count already at the total pays out at once";
    EXPECT_FALSE(GameObject::Find("Canvas/CarOffer")->GetComponent<Button>()->interactable);
    watch("Canvas/BikeOffer");
    EXPECT_EQ(label("Canvas/BikeOffer"), "0/2");
    EXPECT_TRUE(granted());
}

// Calls the counting step directly with its own reward, so no ad plays. The bike count goes from 0
// to 1, pays and resets, twice over. The car count is never reset and pays at 1 and again at 2,
// because reaching or passing the total is enough.
TEST_F(RewardedOffersTest, TotalOfOnePaysEveryTime) {
    int paid = 0;
    auto reward = [&] { ++paid; };
    auto& bike = offer("Canvas/BikeOffer");
    auto& car = offer("Canvas/CarOffer");
    bike.TotalCount = car.TotalCount = 1;

    bike.RewardCheckunlockBike(reward);
    bike.RewardCheckunlockBike(reward);
    EXPECT_EQ(paid, 2);
    EXPECT_EQ(bike.counter->text, "0/1");

    car.RewardCheckunlockCar(reward);
    car.RewardCheckunlockCar(reward);
    EXPECT_EQ(paid, 4);
    EXPECT_EQ(car.counter->text, "2/1");
}

// A saved count at the top of the int range counts on without wrapping, and pays.
TEST_F(RewardedOffersTest, SavedCountAtTheIntLimitPaysWithoutWrapping) {
    Prefs().SetInt("BikeOffer", INT_MAX);
    Prefs().SetInt("CarOffer", INT_MAX);
    // The reload makes new offers that start from the counts just saved.
    loadOffers();
    int paid = 0;
    auto reward = [&] { ++paid; };
    offer("Canvas/BikeOffer").RewardCheckunlockBike(reward);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(Prefs().GetInt("BikeOffer"), 0);
    offer("Canvas/CarOffer").RewardCheckunlockCar(reward);
    EXPECT_EQ(paid, 2);
    EXPECT_EQ(Prefs().GetInt("CarOffer"), INT_MAX);
    EXPECT_EQ(label("Canvas/CarOffer"), "2147483647/2");
}

// The key is the bare object name, not the path, so A/Deal and B/Deal both use "Deal". A total of
// 3 keeps the two ads below a payout, which would reset the count and hide the sharing.
TEST_F(RewardedOffersTest, OffersWithTheSameNameShareOneCount) {
    std::string twin = R"({"objects": [
      {"name": "A", "children": [{"name": "Deal", "components": [
          {"type": "RewardedAdConfig", "TotalCount": 3, "counter": {"ref": "A/Deal"}}, {"type": "Text"}]}]},
      {"name": "B", "children": [{"name": "Deal", "components": [
          {"type": "RewardedAdConfig", "TotalCount": 3, "counter": {"ref": "B/Deal"}}, {"type": "Text"}]}]}]})";
    loadOffers(twin);
    // This scene has no buttons, so the offer's method is called directly and watch() cannot be
    // used.
    offer("A/Deal").rewardedunlockBike();
    Engine::runFor(mediation().showSeconds() + 0.5);
    EXPECT_EQ(Prefs().GetInt("Deal"), 1);

    loadOffers(twin);
    EXPECT_EQ(label("A/Deal"), "1/3");
    EXPECT_EQ(label("B/Deal"), "1/3");

    offer("B/Deal").rewardedunlockBike();
    Engine::runFor(mediation().showSeconds() + 0.5);
    loadOffers(twin);
    EXPECT_EQ(label("A/Deal"), "2/3") << "B counted on from the shared value";
    EXPECT_EQ(label("B/Deal"), "2/3");
}

// No listener is attached to the HUD events here. The second ad still reaches the total and resets
// the count to 0, with nobody to receive the ride.
TEST_F(RewardedOffersTest, RideOfferWithoutHudIsHarmless) {
    auto& ride = offer("Canvas/BikeOffer");
    for (int i = 0; i < 2; ++i) {
        ride.RewardedCarRide();
        Engine::runFor(mediation().showSeconds() + 0.5);
    }
    EXPECT_EQ(ride.counter->text, "0/2");
    EXPECT_EQ(Prefs().GetInt("BikeOffer"), 0);
    EXPECT_EQ(Prefs().GetInt("CurrentGun8"), 0) << "the ride offer never unlocks bikes";
}

TEST_F(RewardedOffersTest, RideOfferRewardsThroughTheHudAndHidesItsPanel) {
    int rides = 0, hidden = 0;
    GameplayHudLink::OnDummyPanelRewarded2x.AddListener([&] { ++rides; });
    GameplayHudLink::hideDummyCarPanel.AddListener([&] { ++hidden; });
    auto& ride = offer("Canvas/BikeOffer");
    ride.RewardedCarRide();
    Engine::runFor(mediation().showSeconds() + 0.5);
    // One sum covers both events: the first of two ads must fire neither.
    EXPECT_EQ(rides + hidden, 0);
    ride.RewardedCarRide();
    Engine::runFor(mediation().showSeconds() + 0.5);
    EXPECT_EQ(rides, 1);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(ride.counter->text, "0/2");
}

// The count is stored as 2 before the reward runs. The listener then throws, so the reset to 0
// that follows a good payout does not happen and the progress is not lost.
TEST_F(RewardedOffersTest, FailingRewardIsLoggedAndTheCountStaysStored) {
    GameplayHudLink::OnDummyPanelRewarded2x.AddListener(
        [] { throw std::runtime_error("no test-drive car"); });
    auto& ride = offer("Canvas/BikeOffer");
    for (int i = 0; i < 2; ++i) {
        ride.RewardedCarRide();
        Engine::runFor(mediation().showSeconds() + 0.5);
    }
    EXPECT_TRUE(Logger::contains("no test-drive car"));
    EXPECT_EQ(Prefs().GetInt("BikeOffer"), 2);
    EXPECT_EQ(ride.counter->text, "2/2");
}

// The menu's own rewards and the offers' payouts are tied to the menu: gone with its object
// before the ad closes, it is granted nothing and nothing runs on it.
TEST_F(RewardedOffersTest, MenuGoneBeforeTheAdClosesGetsNothing) {
    VL_MainMenuManager::Instance->UnlockAllCars();
    Destroy(GameObject::Find("Menu"));
    Engine::runFor(mediation().showSeconds() + 0.5);
    // Proves the ad did run to its close, so the absent key below comes from the menu being gone
    // and not from an ad that never played.
    EXPECT_TRUE(Logger::contains("Ad has been Closed"));
    EXPECT_FALSE(Prefs().HasKey("UnlockAllCars"));

    auto& car = offer("Canvas/CarOffer");
    // A total of 1 makes a single ad pay out. The offers hang under Canvas, so they outlive the
    // menu and still count.
    car.TotalCount = 1;
    watch("Canvas/CarOffer");
    EXPECT_EQ(label("Canvas/CarOffer"), "1/1") << "counted and paid out, to nobody";
    EXPECT_FALSE(ownsAll(0, 9));
    EXPECT_FALSE(Prefs().HasKey("UnlockAllCars"));
}

// The callback of the running ad must notice that its offer is gone. The log line shows the close
// was handled, and the absent key shows that nothing was counted for it.
TEST_F(RewardedOffersTest, OfferGoneBeforeTheAdClosesIsSkipped) {
    tap("Canvas/BikeOffer");
    Destroy(GameObject::Find("Canvas/BikeOffer"));
    Engine::runFor(mediation().showSeconds() + 0.5);
    EXPECT_TRUE(Logger::contains("Ad has been Closed"));
    EXPECT_FALSE(Prefs().HasKey("BikeOffer"));
}

}  // namespace
