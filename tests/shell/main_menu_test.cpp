/*
 * Builds a vehicle-selection menu from a JSON scene and drives it through its public calls,
 * checking what is saved and which widgets show. The saved prefs are the state shared between test
 * and menu, so a test seeds its keys before makeMenu and reads them back after acting. The usual
 * order is makeMenu, then SelecteMode to pick a range of vehicles, then Left_Right to browse and a
 * buying call. Visibility is read by looking objects up by path.
 */
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"

using namespace eng;
using gearloft::VL_MainMenuManager;
namespace Keys = gearloft::Keys;

namespace {

// A menu with the vehicle-selection widgets and 16 display objects, priced 100 a step.
class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::reset();
        // The first-run test searches the log, so lines from an earlier test must not be there to
        // match.
        Logger::clear();
        Prefs().DeleteAll();
    }
    void TearDown() override {
        Engine::reset();
        Prefs().DeleteAll();
    }
    // The flags go into the component as scene values, so they are set before the menu starts up.
    // Prices rise with the index: vehicle 0 costs nothing, vehicle 3 costs 300 and vehicle 15
    // costs 1500.
    VL_MainMenuManager* makeMenu(bool aMZ = false, bool testMode = false) {
        using nlohmann::json;
        json cars = json::array(), prices = json::array(), displays = json::array();
        for (int i = 0; i < 16; ++i) {
            displays.push_back({{"name", "V" + std::to_string(i)}});
            cars.push_back({{"ref", "Display/V" + std::to_string(i)}});
            prices.push_back(i * 100);
        }
        // nlohmann reads a brace list of pairs that begin with a string as an object, so each
        // inner ref list becomes an object with one key. The paths name objects under Display and
        // UI, which come later in the document, so the loader can only resolve them once all
        // objects exist.
        json menu = {{"type", "VL_MainMenuManager"},
                     {"aMZ", aMZ},
                     {"isZorvanTestMode", testMode},
                     {"mainMenuManager_Cars", cars},
                     {"mainMenuManager_CarsPrice", prices},
                     {"mainMenuManager_3dGuns", {{"ref", "Display"}}},
                     {"mainMenuManager_LeftBtn", {{"ref", "UI/Left"}}},
                     {"mainMenuManager_RightBtn", {{"ref", "UI/Right"}}},
                     {"mainMenuManager_SelectBtn", {{"ref", "UI/Select"}}},
                     {"mainMenuManager_BuyBtnWatchAd", {{"ref", "UI/BuyAd"}}},
                     {"mainMenuManager_BuyBtnWithCoins", {{"ref", "UI/BuyCoins"}}},
                     {"mainMenuManager_GunPriceText", {{"ref", "UI/Price"}}},
                     {"lockImg", {{"ref", "UI/Lock"}}},
                     {"mainMenuManager_InsufficentCoinsPopup", {{"ref", "UI/Poor"}}},
                     {"mainMenuManager_MainMenuCoins", {{"ref", "UI/Coins"}}},
                     {"UnlockAlCars", {{"ref", "UI/AllCars"}}},
                     {"UnlockAlBikes", {{"ref", "UI/AllBikes"}}},
                     {"RewardHasBeenGranted", {{"ref", "UI/Granted"}}}};
        json ui = json::array();
        for (const char* n :
             {"Left", "Right", "Select", "BuyAd", "BuyCoins", "Lock", "AllCars", "AllBikes"})
            ui.push_back({{"name", n}});
        // Price and Coins need a Text component because the menu writes numbers into them; the
        // other widgets are only shown or hidden.
        ui.push_back({{"name", "Price"}, {"components", json::array({{{"type", "Text"}}})}});
        ui.push_back({{"name", "Coins"}, {"components", json::array({{{"type", "Text"}}})}});
        // Both popups start inactive, so finding one later proves that the menu opened it.
        ui.push_back({{"name", "Poor"}, {"active", false}});
        ui.push_back({{"name", "Granted"}, {"active", false}});
        json doc = {{"objects",
                     {{{"name", "Menu"}, {"components", json::array({menu})}},
                      {{"name", "Display"}, {"children", displays}},
                      {{"name", "UI"}, {"children", ui}}}}};
        auto roots = loadObjects(doc, *Engine::activeScene(), "menu");
        // Roots come back in document order, so the menu must stay the first object in the list.
        return roots[0]->GetComponent<VL_MainMenuManager>();
    }
    // Find passes over inactive objects, so a null result means hidden. A mistyped path gives the
    // same result, so a check for false needs a path that exists.
    static bool shown(const char* path) { return GameObject::Find(path) != nullptr; }
    // Collects the indices in rising order. Comparing with a list of one proves both that the
    // right vehicle is shown and that the other fifteen are hidden.
    static std::vector<int> visibleVehicles() {
        std::vector<int> out;
        for (int i = 0; i < 16; ++i)
            if (shown(("Display/V" + std::to_string(i)).c_str())) out.push_back(i);
        return out;
    }
};

TEST_F(MainMenuTest, FreshInstallSetsUpFirstRunKeys) {
    makeMenu();
    // No mode has been chosen, so these keys are written by the menu's own start-up. Vehicle 0 is
    // granted, which is why the unlocked count starts at 1.
    EXPECT_EQ(Prefs().GetInt(Keys::TotalLevelUnlocked), 1);
    EXPECT_EQ(Prefs().GetInt(Keys::ZorvanFirstTime), 1);
    EXPECT_EQ(Prefs().GetInt(Keys::CurrentGun(0)), 1);
    EXPECT_EQ(Prefs().GetInt(Keys::totalCarsUnlocked), 1);
    // Reading the missing coin total as 0 must not create the key; the log line shows that the
    // value was read.
    EXPECT_FALSE(Prefs().HasKey(Keys::TotalCoins));
    EXPECT_TRUE(Logger::contains("Total Coins = 0"));
}

// Browsing keeps inside each mode's range: the arrows hide at its edges.
TEST_F(MainMenuTest, ArrowsFollowTheModeRanges) {
    // One arrow press: the direction, the index it should lead to and whether each arrow should
    // then be visible.
    struct Step {
        bool right;
        int index;
        bool left, rightArrow;
    };
    // The start fields describe the state right after SelecteMode, before the first press.
    struct Case {
        int mode;
        int storedGun;
        int start;
        bool startLeft, startRight;
        std::vector<Step> steps;
    };
    // With vehicle 0 stored, mode 0 browses 0 to 3 and mode 1 browses 4 to 7, each starting at its
    // lower end. Mode 2 starts at the stored vehicle instead: from 15 the right arrow is hidden,
    // and from 1 a step left reaches 0 and hides the left one.
    const std::vector<Case> cases = {
        {0,
         0,
         0,
         false,
         true,
         {{true, 1, true, true},
          {true, 2, true, true},
          {true, 3, true, false},
          {false, 2, true, true},
          {false, 1, true, true},
          {false, 0, false, true}}},
        {1,
         0,
         4,
         false,
         true,
         {{true, 5, true, true},
          {true, 6, true, true},
          {true, 7, true, false},
          {false, 6, true, true},
          {false, 5, true, true},
          {false, 4, false, true}}},
        {2, 15, 15, true, false, {{false, 14, true, true}, {true, 15, true, false}}},
        {2, 1, 1, true, true, {{false, 0, false, true}}},
    };
    for (const auto& c : cases) {
        Engine::reset();
        // Stored before the menu is built, so that the value is there whenever the menu reads it.
        Prefs().SetInt(Keys::SelectedGun, c.storedGun);
        auto* menu = makeMenu();
        menu->SelecteMode(c.mode);
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " from " + std::to_string(c.storedGun));
        EXPECT_EQ(menu->mainMenuManager_SelectedCar, c.start);
        EXPECT_EQ(visibleVehicles(), std::vector<int>{c.start});
        EXPECT_EQ(shown("UI/Left"), c.startLeft);
        EXPECT_EQ(shown("UI/Right"), c.startRight);
        for (const auto& s : c.steps) {
            // Steps carry on from one another in the same menu, so a case walks up to one edge of
            // the range and back to the other.
            menu->Left_Right(s.right);
            EXPECT_EQ(menu->mainMenuManager_SelectedCar, s.index);
            EXPECT_EQ(visibleVehicles(), std::vector<int>{s.index});
            EXPECT_EQ(shown("UI/Left"), s.left) << "at " << s.index;
            EXPECT_EQ(shown("UI/Right"), s.rightArrow) << "at " << s.index;
        }
    }
}

TEST_F(MainMenuTest, BuyingWithCoinsTakesExactlyThePriceOrShowsThePopup) {
    Prefs().SetInt(Keys::TotalCoins, 300);
    auto* menu = makeMenu();
    menu->SelecteMode(0);
    EXPECT_TRUE(shown("UI/Select")) << "vehicle 0 is owned from the first run";
    EXPECT_TRUE(Prefs().GetInt(Keys::CurrentGun(9)) == 1) << "choosing a mode grants vehicle 9";
    menu->Left_Right(true);
    menu->Left_Right(true);
    menu->Left_Right(true);  // vehicle 3 costs 300
    EXPECT_TRUE(shown("UI/Lock"));
    EXPECT_EQ(GameObject::Find("UI/Price")->GetComponent<Text>()->text, "300");
    // The price equals the whole balance, 300 of 300, which checks that an exact match is enough
    // to buy.
    menu->BuyGunwithCoins();
    EXPECT_EQ(Prefs().GetInt(Keys::TotalCoins), 0);
    EXPECT_EQ(Prefs().GetInt(Keys::CurrentGun(3)), 1);
    // The count goes from 1 to 2 for the purchase alone; the vehicle 9 granted by choosing the
    // mode is not counted.
    EXPECT_EQ(Prefs().GetInt(Keys::totalCarsUnlocked), 2);
    EXPECT_TRUE(shown("UI/Select"));
    EXPECT_FALSE(shown("UI/BuyCoins"));
    EXPECT_EQ(GameObject::Find("UI/Coins")->GetComponent<Text>()->text, "0");

    menu->Left_Right(false);  // vehicle 2, 200 coins, none left
    // The price is 200 and the balance 0, so the purchase is refused: the popup opens and neither
    // the ownership key nor the coins change.
    menu->BuyGunwithCoins();
    EXPECT_TRUE(shown("UI/Poor"));
    EXPECT_EQ(Prefs().GetInt(Keys::CurrentGun(2)), 0);
    EXPECT_EQ(Prefs().GetInt(Keys::TotalCoins), 0);
}

TEST_F(MainMenuTest, UnlockAllRangesAndDeveloperFlags) {
    auto* menu = makeMenu();
    menu->Unlockcar();
    // The car offer covers vehicles 0 to 9 and the bike offer below covers 8 to 15, so the two
    // overlap at 8 and 9.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Prefs().GetInt(Keys::CurrentGun(i)), i <= 9 ? 1 : 0) << i;
    EXPECT_EQ(Prefs().GetInt(Keys::totalCarsUnlocked), 15);
    EXPECT_FALSE(shown("UI/AllCars"));
    EXPECT_TRUE(shown("UI/Granted"));
    // The same menu object is kept, but its saved keys are cleared. Otherwise vehicles 0 to 7
    // would still be owned from the car offer and the bike range couldn't be told apart.
    Prefs().DeleteAll();
    menu->UnlockBike();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Prefs().GetInt(Keys::CurrentGun(i)), i >= 8 ? 1 : 0) << i;
    EXPECT_EQ(Prefs().GetInt(Keys::UnlockAllBikes), 1);

    // A later visit hides the offers already taken; aMZ hides both and owns everything.
    Engine::reset();
    Prefs().DeleteAll();
    Prefs().SetInt(Keys::UnlockAllBikes, 1);
    makeMenu();
    EXPECT_FALSE(shown("UI/AllBikes"));
    EXPECT_TRUE(shown("UI/AllCars"));
    Engine::reset();
    auto* dev = makeMenu(true, true);
    EXPECT_FALSE(shown("UI/AllCars"));
    EXPECT_EQ(Prefs().GetInt(Keys::TotalCoins), 9999);
    dev->SelecteMode(0);
    // Vehicle 1 costs 100 and was never bought, so the Select button can only come from the
    // developer flags.
    dev->Left_Right(true);
    EXPECT_TRUE(shown("UI/Select"));
    EXPECT_EQ(Prefs().GetInt(Keys::CurrentGun(1)), 0) << "shown as owned, nothing stored";
}

// The save holds 32-bit counters: what the menu adds to them stops at the int range, from a
// console call or a saved value alike, instead of wrapping.
TEST_F(MainMenuTest, CountersStopAtTheIntRange) {
    // The saved value is put under the key, act is run on a fresh menu, and the same key must then
    // hold the wanted value.
    struct Case {
        const char* what;
        std::string key;
        int saved;
        std::function<void(VL_MainMenuManager&)> act;
        int want;
    };
    // Each sum would leave the int range: INT_MAX - 5 plus 10 is five too high, and INT_MIN + 5
    // minus 10 is five too low. Deducting INT_MIN from 1 would add 2147483648, a number that int
    // can't hold, so even negating the amount first would overflow.
    const Case cases[] = {
        {"coins granted", Keys::TotalCoins, INT_MAX - 5, [](auto& m) { m.AdCoins(10); }, INT_MAX},
        {"a debt granted", Keys::TotalCoins, INT_MIN + 5, [](auto& m) { m.AdCoins(-10); }, INT_MIN},
        {"coins deducted", Keys::TotalCoins, INT_MIN + 5, [](auto& m) { m.DeductCoins(10); },
         INT_MIN},
        {"a negative price deducted", Keys::TotalCoins, 1, [](auto& m) { m.DeductCoins(INT_MIN); },
         INT_MAX},
        {"a car bought", Keys::totalCarsUnlocked, INT_MAX,
         [](auto& m) {
             // The coins only make vehicle 1, at 100, affordable. The value under test is the
             // unlocked count, which is already at its maximum and must stay there.
             m.AdCoins(1000);
             m.SelecteMode(0);
             m.Left_Right(true);
             m.BuyGunwithCoins();
         },
         INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::reset();
        Prefs().DeleteAll();
        Prefs().SetInt(Keys::ZorvanFirstTime, 1);  // keep the first run's defaults out of it
        // This must come after DeleteAll, which would wipe it, and before makeMenu, so that the
        // menu finds it.
        Prefs().SetInt(c.key, c.saved);
        auto* menu = makeMenu();
        c.act(*menu);
        EXPECT_EQ(Prefs().GetInt(c.key), c.want);
    }
    // This reads what the last case left in the prefs, so the car purchase has to stay last in the
    // list.
    EXPECT_EQ(Prefs().GetInt(Keys::CurrentGun(1)), 1) << "the car was bought all the same";

    // A saved showroom vehicle at either end of the range browses without wrapping.
    for (int saved : {INT_MAX, INT_MIN}) {
        Engine::reset();
        Prefs().SetInt(Keys::SelectedGun, saved);
        auto* menu = makeMenu();
        // Mode 2 is used because it starts from the saved vehicle, so the extreme value is really
        // the one being browsed.
        menu->SelecteMode(2);
        // The first press goes outward, right from INT_MAX or left from INT_MIN, and must leave
        // the index alone.
        menu->Left_Right(saved > 0);
        EXPECT_EQ(menu->mainMenuManager_SelectedCar, saved);
        // The second press goes inward and must move by exactly one, for example from INT_MAX to
        // INT_MAX - 1.
        menu->Left_Right(saved < 0);
        EXPECT_EQ(menu->mainMenuManager_SelectedCar, saved > 0 ? saved - 1 : saved + 1);
        // None of the 16 displays has such an index, so the menu must show none of them rather
        // than look one up out of range.
        EXPECT_TRUE(visibleVehicles().empty());
    }
}

}  // namespace
