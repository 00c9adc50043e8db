/*
 * Exercises three garage shops whose items are each unlocked by an integer pref named after the
 * row and the index, such as "Torque6", with 1 meaning unlocked. A test brings the garage up,
 * changes rows or flags if it needs to, and only then shows the shops, because they settle their
 * buttons and free keys when they start. Purchases go through a simulated rewarded ad, after which
 * the test compares the stored key, the button with its lock, and the car's data or the UI bars.
 */
#include "garage/upgrade_shops.h"

#include <string>

#include "garage/change_color.h"
#include "platform/render/material.h"
#include "platform/sdk/ad_mediation.h"
#include "tests/garage/garage_fixture.h"

using namespace eng;
using namespace gearloft;
using gearloft::testing::GarageTest;

namespace {

using Row = std::vector<Ref<Button>>;

class UpgradeShopsTest : public GarageTest {
protected:
    // The shop is looked up on every call, so the accessors still work after a test reloads the
    // scene and the old components are gone.
    ProformanceShopConfig& performance() {
        return *comp<ProformanceShopConfig>("GarageUI/PerformanceShop");
    }
    UpgardeShopConfig& wheels() { return *comp<UpgardeShopConfig>("GarageUI/UpgradeShop"); }
    StickerShopConfig& stickers() { return *comp<StickerShopConfig>("GarageUI/StickerShop"); }
    // The three shops shown and started.
    void openShops() {
        obj("GarageUI/PerformanceShop")->SetActive(true);
        obj("GarageUI/UpgradeShop")->SetActive(true);
        obj("GarageUI/StickerShop")->SetActive(true);
        // The shops need a frame after activation to start, so anything they should see at start
        // must be set before this helper is called.
        frame();
    }
    // Item i: whether it is offered (interactable, lock hidden); a mix of the two is reported.
    static std::string state(const Row& row, size_t i) {
        const bool on = row[i]->interactable;
        const bool lock = row[i]->transform()->GetChild(0)->gameObject()->activeSelf();
        // "mixed" equals neither expected word, so a button whose lock and interactable flag
        // disagree fails the comparison.
        return on && !lock ? "open" : !on && lock ? "locked" : "mixed";
    }
    static std::vector<std::string> states(const Row& row) {
        std::vector<std::string> out;
        for (size_t i = 0; i < row.size(); ++i) out.push_back(state(row, i));
        return out;
    }
    // n must be at least 4, since the loop writes the first four entries without checking the
    // size.
    static std::vector<std::string> firstFourOpen(size_t n) {
        std::vector<std::string> v(n, "locked");
        for (size_t i = 0; i < 4; ++i) v[i] = "open";
        return v;
    }
    // key is the pref prefix, and row points into the live shop component, so a shelf must not be
    // kept across a scene load.
    struct Shelf {
        const char* key;
        Row* row;
    };
    std::vector<Shelf> shelves() {
        return {{"Torque", &performance().Torque},
                {"Brake", &performance().Brake},
                {"TopSpeed", &performance().TopSpeed},
                {"Wheel", &wheels().wheel},
                {"Sticker", &stickers().sticker}};
    }
    // The asking, then the ad watched to its close.
    template <class F>
    void rewarded(bool earned, F ask) {
        ASSERT_TRUE(mediation().isReady(sdk::AdFormat::Rewarded));
        // Set before asking, so that the ad about to show picks it up. An earned ad sets nothing
        // and relies on the default outcome.
        if (!earned) mediation().setNextRewardOutcome(sdk::RewardOutcome::Skipped);
        ask();
        // Running 0.3 seconds past the ad's length lets its close and the reward arrive before the
        // caller checks anything.
        Engine::runFor(mediation().showSeconds() + 0.3);
    }
};

TEST_F(UpgradeShopsTest, OnAFreshInstallTheFirstFourOfEachRowAreFree) {
    arrive();
    openUi();
    openShops();
    for (const Shelf& s : shelves()) {
        SCOPED_TRACE(s.key);
        EXPECT_EQ(states(*s.row), firstFourOpen(s.row->size()));
        for (int i = 0; i < kLevels; ++i)
            EXPECT_EQ(Prefs().GetInt(s.key + std::to_string(i)), i < 4 ? 1 : 0) << i;
    }
}

// However short a row is, its four free keys are written.
TEST_F(UpgradeShopsTest, AShortRowStillGetsItsFourKeys) {
    arrive();
    openUi();
    // Cut before the shops start, so the four keys cannot be coming from a walk over the buttons:
    // Brake has two left and Wheel none.
    performance().Brake.resize(2);
    wheels().wheel.clear();
    openShops();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Prefs().GetInt("Brake" + std::to_string(i)), 1) << i;
        EXPECT_EQ(Prefs().GetInt("Wheel" + std::to_string(i)), 1) << i;
    }
    EXPECT_EQ(states(performance().Brake), (std::vector<std::string>{"open", "open"}));
}

TEST_F(UpgradeShopsTest, WithTheDeveloperFlagEverythingIsOfferedAndNothingStored) {
    arrive();
    openUi();
    garage().aMZ = true;
    // The scene left two performance buttons off: they stay so, only their locks go.
    performance().Torque[7]->interactable = false;
    performance().TopSpeed[1]->interactable = false;
    openShops();
    for (const Shelf& s : shelves()) {
        SCOPED_TRACE(s.key);
        for (int i = 0; i < int(s.row->size()); ++i) {
            // The lock is checked by itself because the two switched-off buttons would read as
            // "mixed".
            EXPECT_FALSE((*s.row)[size_t(i)]->transform()->GetChild(0)->gameObject()->activeSelf());
            // HasKey is needed here, as GetInt would give 0 both for a missing key and for a
            // stored 0.
            EXPECT_FALSE(Prefs().HasKey(s.key + std::to_string(i))) << i;
        }
    }
    EXPECT_FALSE(performance().Torque[7]->interactable);
    EXPECT_FALSE(performance().TopSpeed[1]->interactable);
    EXPECT_TRUE(performance().Torque[6]->interactable);
    EXPECT_EQ(states(wheels().wheel), std::vector<std::string>(kLevels, "open"));
    EXPECT_EQ(states(stickers().sticker), std::vector<std::string>(stickers().sticker.size(), "open"));
}

TEST_F(UpgradeShopsTest, ALevelIsUnlockedAndFittedOnlyByAnEarnedAd) {
    driveCarZero();
    openShops();
    const float before = ui().torqueFillAmount->fillAmount();
    // Skipped comes first, while the level is still locked; after an earned ad the key would
    // already be 1.
    for (bool earned : {false, true}) {
        SCOPED_TRACE(earned ? "earned" : "skipped");
        rewarded(earned, [&] { performance().BuyTorque(6); });
        EXPECT_EQ(Prefs().GetInt("Torque6"), earned ? 1 : 0);
        EXPECT_EQ(state(performance().Torque, 6), earned ? "open" : "locked");
        // Level 6 is the seventh step of ten, so the bar fills to 0.7.
        EXPECT_FLOAT_EQ(ui().torqueFillAmount->fillAmount(), earned ? 0.7f : before);
    }
    // Each level has its own key: the ones below stay locked.
    EXPECT_EQ(state(performance().Torque, 5), "locked");
    EXPECT_EQ(state(performance().Torque, 4), "locked");

    rewarded(true, [&] { performance().BuyTopSpeed(9); });
    EXPECT_FLOAT_EQ(data(0).speed, 1000);
    EXPECT_FLOAT_EQ(ui().topSpeedFillAmount->fillAmount(), 1);
    rewarded(true, [&] { performance().BuyBrake(4); });
    // Index 4 is the fifth step at 100 each, giving 500, just as index 9 gave a speed of 1000.
    EXPECT_FLOAT_EQ(data(0).Break_Power, 500);
    EXPECT_EQ(state(performance().Brake, 4), "open");
    EXPECT_EQ(state(performance().TopSpeed, 4), "locked") << "rows do not share unlocks";
}

TEST_F(UpgradeShopsTest, WheelsUnlockByAnAdFromTheShopOrTheManagerAndStayUnlocked) {
    driveCarZero();
    openShops();
    // In this shop BuyStickers acts on the wheel row.
    rewarded(false, [&] { wheels().BuyStickers(4); });
    EXPECT_EQ(state(wheels().wheel, 4), "locked");
    rewarded(true, [&] { wheels().BuyStickers(4); });
    EXPECT_EQ(state(wheels().wheel, 4), "open");
    EXPECT_EQ(data(0).AllowRim_Value, 1) << "unlocking fits nothing";
    rewarded(true, [&] { garage().OnWheelReward(8); });
    EXPECT_EQ(Prefs().GetInt("Wheel8"), 1);
    // The shop is still showing, so the manager's reward has to refresh its button without a
    // reload.
    EXPECT_EQ(state(wheels().wheel, 8), "open");

    // Unlocks are for good: the next visit finds them.
    SceneManager::LoadScene("Gameplay");
    frame();
    openUi();
    openShops();
    std::vector<std::string> expected = firstFourOpen(kLevels);
    // Indices 0 to 4 and 8 are now open, and the rest are still locked.
    expected[4] = expected[8] = "open";
    EXPECT_EQ(states(wheels().wheel), expected);
}

// A livery beyond the first four is the sticker shop's rewarded item: a skipped ad leaves it
// locked and the car as it was, an earned one unlocks it for good and puts it on the car.
TEST_F(UpgradeShopsTest, AnEarnedLiveryIsUnlockedAndPutOnTheCarInTheBay) {
    driveCarZero();
    garage().OpenStickerShop();
    frame();
    const auto& paint = *comp<ChangeColor>("GarageUI/Paint");
    // The sizes must match because an item's index is also its index into Livery.
    ASSERT_EQ(stickers().sticker.size(), paint.Livery.size()) << "one item per stock livery";
    ASSERT_EQ(paint.CarSelected, 0);
    EXPECT_FALSE(stickers().sticker[4]->Click()) << "locked";
    // Putting on free livery 1 first gives the skipped ad a known value to leave alone. The
    // default of -1 tells "nothing stored" from livery 0.
    ASSERT_TRUE(stickers().sticker[1]->Click());
    EXPECT_EQ(Prefs().GetInt("0Livery", -1), 1);

    rewarded(false, [&] { stickers().BuyStickers(4); });
    EXPECT_EQ(state(stickers().sticker, 4), "locked");
    EXPECT_EQ(Prefs().GetInt("Sticker4"), 0);
    EXPECT_EQ(Prefs().GetInt("0Livery", -1), 1);
    rewarded(true, [&] { stickers().BuyStickers(4); });
    EXPECT_EQ(state(stickers().sticker, 4), "open");
    EXPECT_EQ(Prefs().GetInt("Sticker4"), 1);
    EXPECT_EQ(Prefs().GetInt("0Livery", -1), 4);
    EXPECT_EQ(paint.Mat[0]->mainTexture(), paint.Livery[4]);
    EXPECT_EQ(state(stickers().sticker, 5), "locked") << "each item its own key";
}

}  // namespace
