/*
 * Checks the ad calls that the menu, HUD, gameplay manager, garage and offers make, from the
 * caller's side. A mediation that can be made to throw shows that a failing ad call is logged once
 * and stops there. A table names each caller, its wrapper and the mediation call reached first,
 * and the same table is run again without the ad service. Two further tests cover the
 * interstitial's cover object and rewards whose caller is destroyed while the ad is still up.
 */
#include "ads/ad_wrappers.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/rewarded_offers.h"
#include "garage/cars_slider.h"
#include "garage/modification_manager.h"
#include "garage/upgrade_shops.h"
#include "platform/core/reflection.h"
#include "shell/main_menu.h"
#include "tests/ads/ad_service_fixture.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"

using namespace eng;
using namespace gearloft;
using gearloft::testing::AdServiceTest;

namespace {

// Mediation that fails on every call the wrappers lead to while it is down, each with its own
// message, so a test sees which call failed and how often its message was logged.
class FailingMediation : public sdk::StandInMediation {
public:
    bool down = false;

    bool isInterstitialReady(const std::string& u) const override {
        return check("isInterstitialReady") && StandInMediation::isInterstitialReady(u);
    }
    bool isRewardedAdReady(const std::string& u) const override {
        return check("isRewardedAdReady") && StandInMediation::isRewardedAdReady(u);
    }
    bool isAppOpenAdReady(const std::string& u) const override {
        return check("isAppOpenAdReady") && StandInMediation::isAppOpenAdReady(u);
    }
    void showBanner(const std::string& u) override {
        check("showBanner");
        StandInMediation::showBanner(u);
    }
    void hideBanner(const std::string& u) override {
        check("hideBanner");
        StandInMediation::hideBanner(u);
    }
    void showMRec(const std::string& u) override {
        check("showMRec");
        StandInMediation::showMRec(u);
    }
    void hideMRec(const std::string& u) override {
        check("hideMRec");
        StandInMediation::hideMRec(u);
    }

private:
    // The shared beginning of the message lets a test count all failures together, and the ending
    // tells which call it was.
    bool check(const char* call) const {
        if (down) throw std::runtime_error(std::string("mediation down in ") + call);
        return true;
    }
};

// An empty behaviour, needed because a coroutine must run on some component.
struct SequenceHost : Behaviour {};
REGISTER(SequenceHost);

template <class C>
C* make(const char* name) {
    return Engine::createObject(name)->AddComponent<C>();
}
// A wrapper as a scene button or a console line reaches it: by its registered name.
void callByName(Component* c, const std::string& name) {
    // ASSERT_NE returns from this helper alone; the calling test goes on with the failure
    // recorded.
    const MethodInfo* m = c->type() ? c->type()->method(name) : nullptr;
    ASSERT_NE(m, nullptr) << name << " is not registered";
    // The empty Arg suits wrappers without parameters. Those that take a reward callback are
    // reached through a method of their caller instead.
    m->call(c, Arg{});
}

// Replaces the fixture's mediation with the failing one for each test.
class AdWrappersTest : public AdServiceTest {
protected:
    void SetUp() override {
        AdServiceTest::SetUp();
        sdk::setMediation(&failing_);
    }
    void TearDown() override {
        AdServiceTest::TearDown();  // puts the stand-in back
    }

    FailingMediation failing_;
};

// One row of the table. failedCall is the first mediation call on the wrapper's path, which need
// not be the one its name suggests.
struct ShieldCase {
    const char* caller;
    const char* wrapper;
    std::function<void()> call;  // makes its caller, calls the wrapper once
    const char* failedCall;      // the mediation call that throws
};

std::vector<ShieldCase> shieldCases() {
    // Returns a function and makes nothing yet: the menu is created when the row is run. The
    // captured pointer is to a string literal, so it stays valid for as long as the table is used.
    auto menu = [](const char* wrapper) {
        return [wrapper] {
            auto* m = make<VL_MainMenuManager>("Menu");
            callByName(m, wrapper);
        };
    };
    auto hud = [](const char* wrapper) {
        return [wrapper] { callByName(make<UiManager_Game>("HUD"), wrapper); };
    };
    auto manager = [](const char* wrapper) {
        return [wrapper] { callByName(make<Gamemanager>("Manager"), wrapper); };
    };
    // Rows that show a banner expect hideBanner to fail: one banner is up at a time, so the others
    // are hidden before the new one is shown. The rewarded rows fail at the readiness check,
    // before any ad is up.
    return {
        {"menu", "Applovin_Show_MREC_Ad", menu("Applovin_Show_MREC_Ad"), "showMRec"},
        {"menu", "Hide_MREC_Ad", menu("Hide_MREC_Ad"), "hideMRec"},
        {"menu", "Applovin_Show_AppOpen_Ad", menu("Applovin_Show_AppOpen_Ad"), "isAppOpenAdReady"},
        {"menu", "Applovin_Show_MainMenu_Banner_Ad", menu("Applovin_Show_MainMenu_Banner_Ad"),
         "hideBanner"},
        {"menu", "Applovin_Hide_MainMenu_Banner_Ad", menu("Applovin_Hide_MainMenu_Banner_Ad"),
         "hideBanner"},
        {"menu", "Applovin_Hide_GamePlay_Banner_Ad", menu("Applovin_Hide_GamePlay_Banner_Ad"),
         "hideBanner"},
        {"menu", "Applovin_Show_Rewarded_Ad",
         [] { make<VL_MainMenuManager>("Menu")->BuyGunRewardddd(); }, "isRewardedAdReady"},
        {"HUD", "Hide_MREC_Ad", hud("Hide_MREC_Ad"), "hideMRec"},
        {"HUD", "Applovin_Show_MREC_Ad", hud("Applovin_Show_MREC_Ad"), "showMRec"},
        {"HUD", "Applovin_Show_AppOpen_Ad", hud("Applovin_Show_AppOpen_Ad"), "isAppOpenAdReady"},
        {"HUD", "Applovin_Show_MainMenu_Banner_Ad", hud("Applovin_Show_MainMenu_Banner_Ad"),
         "hideBanner"},
        {"HUD", "Applovin_Hide_MainMenu_Banner_Ad", hud("Applovin_Hide_MainMenu_Banner_Ad"),
         "hideBanner"},
        {"HUD", "Applovin_Show_GamePlay_Banner_Ad", hud("Applovin_Show_GamePlay_Banner_Ad"),
         "hideBanner"},
        {"HUD", "Applovin_Hide_GamePlay_Banner_Ad", hud("Applovin_Hide_GamePlay_Banner_Ad"),
         "hideBanner"},
        {"HUD", "Applovin_Show_Rewarded_Ad",
         [] { make<UiManager_Game>("HUD")->Applovin_Show_Rewarded_Ad([] {}); },
         "isRewardedAdReady"},
        {"gameplay manager", "Hide_MREC_Ad", manager("Hide_MREC_Ad"), "hideMRec"},
        {"garage shop", "Applovin_Show_Rewarded_Ad",
         [] { make<ProformanceShopConfig>("Shop")->BuyTorque(4); }, "isRewardedAdReady"},
        {"garage", "Applovin_Show_Rewarded_Ad",
         [] { make<Gearloft_Manager>("Garage")->OnWheelReward(4); }, "isRewardedAdReady"},
        {"car slider", "Applovin_Show_Rewarded_Ad",
         [] { make<CarsSliderHandler>("Slider")->OnSelectCar(1); }, "isRewardedAdReady"},
    };
}

// Every wrapper of every caller: a failing ad call is logged once, by whichever shield caught
// it, and goes no further; without the ad service each call logs that, once.
TEST_F(AdWrappersTest, AFailingAdCallIsLoggedOnceAndNeverReachesTheCaller) {
    makeAdService();
    // Set right after the service is made, with no frame run in between: the wrappers must hold
    // even before start-up has finished.
    failing_.down = true;
    for (const ShieldCase& c : shieldCases()) {
        SCOPED_TRACE(std::string(c.caller) + " " + c.wrapper);
        Logger::clear();
        EXPECT_NO_THROW(c.call());
        // This count names the failing call and the next counts failures of any kind. Both being 1
        // means a single failure, logged by a single shield even where shields are nested.
        EXPECT_EQ(Logger::count(std::string("mediation down in ") + c.failedCall), 1u);
        EXPECT_EQ(Logger::count("mediation down"), 1u) << "the first failure stops the call";
    }

    Engine::destroyImmediate(GameObject::Find("AdService"));
    // A reference to a destroyed object tests false, so the wrappers meet a missing instance here.
    ASSERT_FALSE(Velmora_AdManager::Instance);
    for (const ShieldCase& c : shieldCases()) {
        SCOPED_TRACE(std::string(c.caller) + " " + c.wrapper + " without the ad service");
        Logger::clear();
        EXPECT_NO_THROW(c.call());
        EXPECT_EQ(Logger::count("Object reference not set: Velmora_AdManager.Instance"), 1u);
    }
}

// The one interstitial sequence: a failing interstitial is logged and the cover still goes.
TEST_F(AdWrappersTest, InterstitialSequenceTakesItsCoverOffWhenTheAdFails) {
    makeAdService();
    // An interstitial must be loaded before the failure is switched on, so that the cover comes
    // off because of the error and not for want of an ad.
    Engine::runFor(1.0);  // started, an interstitial loaded
    auto* host = make<SequenceHost>("Host");
    GameObject* cover = Engine::createObject("AdWait");
    cover->SetActive(false);
    failing_.down = true;
    host->StartCoroutine(ad_wrappers::Applovin_Show_Intertial_Wait(cover));
    // The cover goes up at 0.5 s and the ad is tried later, so at 0.6 s it is up and mediation has
    // not been asked. By 0.9 s both the attempt and the removal are over.
    Engine::runFor(0.6);
    EXPECT_TRUE(cover->activeSelf()) << "up after 0.5 s";
    EXPECT_EQ(Logger::count("mediation down"), 0u);
    Engine::runFor(0.3);
    EXPECT_FALSE(cover->activeSelf());
    EXPECT_EQ(Logger::count("mediation down in isInterstitialReady"), 1u);
    EXPECT_EQ(failing_.impressions(ids().Applovin_Intertial_adUnitId), 0);

    failing_.down = false;
    // The same cover is used again, which shows that the failed run left it fit for another.
    host->StartCoroutine(ad_wrappers::Applovin_Show_Intertial_Wait(cover));
    Engine::runFor(0.9);
    EXPECT_FALSE(cover->activeSelf());
    // The count covers both runs, so the failed one added no impression.
    EXPECT_EQ(failing_.impressions(ids().Applovin_Intertial_adUnitId), 1);
}

// ask returns the component so that the test can destroy its object while the ad is showing.
struct OwnerCase {
    const char* caller;
    std::function<Component*()> ask;  // makes its caller, which asks for a rewarded ad
};

// Each caller ties its reward to itself: gone before the ad closes, it is paid nothing and
// nothing runs on it (the sanitizers would see a reward run on a dead caller).
TEST_F(AdWrappersTest, ARewardWhoseCallerIsGoneBeforeTheAdClosesNeverRuns) {
    // One row per way of asking for a reward. The gameplay manager has two, as going home and
    // entering the helicopter each hand over a reward of their own.
    const std::vector<OwnerCase> cases = {
        {"menu",
         [] {
             auto* m = make<VL_MainMenuManager>("Menu");
             m->BuyGunRewardddd();
             return m;
         }},
        {"HUD",
         [] {
             auto* h = make<UiManager_Game>("HUD");
             h->OnWallUnlockYes();
             return h;
         }},
        {"gameplay manager, go home",
         [] {
             auto* g = make<Gamemanager>("Manager");
             g->OnGoHomePlayer();
             return g;
         }},
        {"gameplay manager, helicopter",
         [] {
             auto* g = make<Gamemanager>("Manager");
             g->OnHelicpoterEnterRewarded();
             return g;
         }},
        {"garage shop",
         [] {
             auto* s = make<ProformanceShopConfig>("Shop");
             s->BuyTorque(4);
             return s;
         }},
        {"garage",
         [] {
             auto* g = make<Gearloft_Manager>("Garage");
             g->OnWheelReward(4);
             return g;
         }},
        {"car slider",
         [] {
             auto* s = make<CarsSliderHandler>("Slider");
             s->OnRewardedCar(1);
             return s;
         }},
        {"offer",
         [] {
             auto* o = make<RewardedAdConfig>("Offer");
             o->rewardedunlockCar();
             return o;
         }},
    };
    makeAdService();
    Engine::runFor(1.0);
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.caller);
        // Each row uses up one ad. The next one loads during the 0.5 s that follow the previous
        // close.
        ASSERT_TRUE(failing_.isReady(sdk::AdFormat::Rewarded));
        Component* caller = c.ask();
        ASSERT_TRUE(wrapper().Actionreward) << "the ad is up with its reward";
        // Immediate destruction, with no frame in between, puts the caller's end before the ad's
        // close.
        Engine::destroyImmediate(caller->gameObject());
        EXPECT_FALSE(wrapper().Actionreward) << "the reward went with its caller";
        Logger::clear();
        // The counter runs on across rows, so it is compared with its value before the close
        // rather than with zero.
        const auto failures = listenerFailures();
        Engine::runFor(failing_.showSeconds() + 0.5);
        EXPECT_EQ(Logger::count("Ad has been Closed"), 1u);
        // The ad still closes normally and the reward still counts as earned; there is just no one
        // left to pay.
        EXPECT_EQ(Logger::count("I have Some Reward Due to Applovin RewardedIntertial AD"), 1u);
        EXPECT_EQ(listenerFailures(), failures);
    }
}

}  // namespace
