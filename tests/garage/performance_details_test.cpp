/*
 * Drives the performance and wheel-detail shops, which sit on one Garage object beside the car
 * catalogue, and checks the stored keys, the labels and the car's stats and parts. The JSON
 * helpers build two cars with round figures, so that each expected value can be worked out by
 * hand. open() loads them and runs a frame to start the shops, so anything a shop should find
 * stored must be written before it. Fits show up in the catalogue's car, and wheel details on the
 * transforms under Cars.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "garage/car_selector.h"
#include "garage/details_tuning.h"
#include "garage/performance_tuning.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/input/input.h"
#include "platform/runtime.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"

using namespace eng;
using namespace gearloft;
using json = nlohmann::json;

namespace {

json at(const std::string& path) { return {{"ref", path}}; }
// The braces decide the JSON: the innermost pair is a key with its value, the next makes the
// object and the outer one the list. Dropping a pair turns the component list into something else.
json label(const std::string& name) { return {{"name", name}, {"components", {{{"type", "Text"}}}}}; }
// The range is wide enough for the figures shown here, from a camber of 5 to a brake torque of
// 5000, so a slider's value can be compared without being cut to its limits.
json slider(const std::string& name) {
    return {{"name", name},
            {"components", {{{"type", "Slider"}, {"minValue", -10000}, {"maxValue", 10000}}}}};
}
json plain(const std::string& name, bool active = true) {
    return {{"name", name}, {"active", active}};
}

// Four levels per category; level i costs 1000 i and adds 100 i (engine), 10 i (the torque
// ones) or 1000 i (brake).
json levels(const char* bonus, float step) {
    json list = json::array();
    for (int i = 0; i < 4; ++i) list.push_back({{"price", 1000 * i}, {bonus, step * float(i)}});
    return list;
}

// Turbo, clutch and N2O all raise torque, but by different steps: level 2 adds 20, 50 and 60. The
// tests can therefore tell from the sum which of the three was fitted.
json perfCar(const std::string& name, float torque, float hp, float brake) {
    return {{"CarName", name},          {"CarEngine", levels("HP", 100)},
            {"CarTurbo", levels("NM", 10)}, {"CarBrake", levels("BNM", 1000)},
            {"CarClutch", levels("NM", 25)}, {"CarN2O", levels("NM", 30)},
            {"Torque", torque},         {"HorsePower", hp},
            {"BrakeTorque", brake}};
}

json detailCar(const std::string& name) {
    const std::string car = "Cars/" + name + "/";
    return {{"name", name},
            {"WheelFL", at(car + "FL")},
            {"WheelFR", at(car + "FR")},
            {"WheelRL", at(car + "RL")},
            {"WheelRR", at(car + "RR")},
            {"Body", at(car + "Body")},
            {"Tuning", at(car + "Kit")},
            {"StockWheelFL", {-0.8, 0, 1.3}},
            {"StockWheelFR", {0.8, 0, 1.3}},
            {"StockWheelRL", {-0.8, 0, -1.3}},
            {"StockWheelRR", {0.8, 0, -1.3}},
            {"StockBody", {0, 0.15, 0}},
            {"StockTuning", {0, 0.3, 0}}};
}

json carParts(const std::string& name) {
    json parts = json::array();
    for (const char* p : {"FL", "FR", "RL", "RR", "Body", "Kit"}) parts.push_back(plain(p));
    return {{"name", name}, {"children", parts}};
}

// The catalogue with both shops on its object, as the garage UI gives them.
class PerformanceDetailsTest : public ::testing::Test {
protected:
    // Stored values are wiped here and again in TearDown, so no test sees another's money or
    // levels. The log is cleared so that a warning found later comes from the test that looks for
    // it. The clips exist before open() loads components that name them.
    void SetUp() override {
        Runtime::installHooks();
        Engine::reset();
        Input::reset();
        Logger::clear();
        Prefs().DeleteAll();
        for (const char* clip : {"click", "buy", "poor", "fit0", "fit1"}) AudioClip::Create(clip, 0.1f);
    }
    void TearDown() override { Prefs().DeleteAll(); }

    static void open() {
        // The stock figures stand both here and in the shop's own car list below. Keep the two the
        // same: the tests expect a fit to come to stock plus bonus, and an unfitted car to show
        // plain stock.
        json catalogue = {{"type", "CarSelector"},
                          {"car",
                           {{{"name", "Zonda"}, {"HorsePower", 120}, {"Torque", 168}, {"BrakeTorque", 3000}},
                            {{"name", "Huayra"}, {"HorsePower", 600}, {"Torque", 840}, {"BrakeTorque", 3000}}}}};
        // CategoryImage has five empty places, one for each category, so stepping through the
        // categories also runs without any image to show.
        json performance = {{"type", "PerformanceTuning"},
                            {"car", {perfCar("Zonda", 168, 120, 3000), perfCar("Huayra", 840, 600, 3000)}},
                            {"LevelText", at("Garage/Level")},
                            {"PerformancePrice", at("Garage/Price")},
                            {"Buy", at("Garage/Buy")},
                            {"Fit", at("Garage/Fit")},
                            {"NotMoney", at("Garage/NotMoney")},
                            {"CarTorqueUI", at("Garage/Torque")},
                            {"CarHpUI", at("Garage/Hp")},
                            {"CarBrakeUI", at("Garage/Brake")},
                            {"CategoryImage", json::array({nullptr, nullptr, nullptr, nullptr, nullptr})},
                            {"MoneyText", at("Garage/Money")},
                            {"ButtonSound", "click"},
                            {"BuySound", "buy"},
                            {"NotMoneySound", "poor"},
                            {"FitSound", {"fit0", "fit1"}}};
        // Only the front camber and front height sliders are given. The back camber, back height
        // and offset values have to work with no slider attached.
        json details = {{"type", "DetailsTuning1"},
                        {"car", {detailCar("Zonda"), detailCar("Huayra")}},
                        {"FrontCamberSlider", at("Garage/FrontCamber")},
                        {"FrontHeighSlider", at("Garage/FrontHeight")},
                        {"ButtonSound", "click"}};
        // The shops' references to Cars point forward, to an object later in the same list, so
        // both roots must be in the one document.
        json doc = {{"objects",
                     {{{"name", "Garage"},
                       {"components", {{{"type", "AudioSource"}}, catalogue, performance, details}},
                       {"children",
                        {label("Level"), label("Price"), plain("Buy"), plain("Fit"),
                         plain("NotMoney", false), slider("Torque"), slider("Hp"), slider("Brake"),
                         label("Money"), slider("FrontCamber"), slider("FrontHeight")}}},
                      {{"name", "Cars"}, {"children", {carParts("Zonda"), carParts("Huayra")}}}}}};
        loadObjects(doc, *Engine::activeScene(), "performance shop");
        Engine::frame(1.0 / 60.0);
    }

    // The first slash parts the root's name from the rest: "Cars/Zonda/FL" looks for the root
    // Cars, then finds "Zonda/FL" below it. With no slash the whole path is the root's name.
    static GameObject* obj(const std::string& path) {
        const size_t slash = path.find('/');
        for (GameObject* r : Engine::activeScene()->GetRootGameObjects())
            if (r->name == path.substr(0, slash))
                return slash == std::string::npos ? r
                                                  : r->transform()->Find(path.substr(slash + 1))->gameObject();
        ADD_FAILURE() << "no object " << path;
        return nullptr;
    }
    static std::string text(const std::string& path) { return obj(path)->GetComponent<Text>()->text; }
    // Reads the object's own switch, whatever its parents' state.
    static bool shown(const std::string& path) { return obj(path)->activeSelf(); }
    static PerformanceTuning& shop() { return *obj("Garage")->GetComponent<PerformanceTuning>(); }
    static DetailsTuning1& details() { return *obj("Garage")->GetComponent<DetailsTuning1>(); }
    static CarSelector& catalogue() { return *obj("Garage")->GetComponent<CarSelector>(); }
    // Follows the catalogue's selection and not the shop's. A test that changes car therefore sets
    // both, or it would read one car's stats after fitting the other.
    static Cars& shownCar() { return catalogue().car[size_t(catalogue().CarSelected)]; }
};

// ---- performance shop -------------------------------------------------------------------------

TEST_F(PerformanceDetailsTest, EachCategoryStoresItsLevelOwnershipAndStat) {
    // The member pointer lets one loop check three different stats of the catalogue's car.
    struct Row {
        int category;
        std::string levelKey, boughtKey, statsKey;
        float Cars::*stat;
        float expected;  // after level 2 is bought and fitted on car 1
    };
    // Levels are keyed by car index, ownership and stats by car name. Turbo, clutch and N2O share
    // one stats key, and each sum starts from the stock torque of 840: 840 + 20 = 860, 840 + 50 =
    // 890, 840 + 60 = 900. The keys are compared letter for letter, so "Unloked" has to stay as
    // the shop writes it.
    const Row rows[] = {
        {0, "1_EngineLevelSelected_", "Huayra_EngineUnlocked_2", "Huayra_EngineStats", &Cars::HorsePower, 800},
        {1, "1_TurboLevelSelected_", "Huayra_TurboUnlocked_2", "Huayra_TurboStats", &Cars::Torque, 860},
        {2, "1_BrakeLevelSelected_", "Huayra_BrakeUnlocked_2", "Huayra_BrakeStats", &Cars::BrakeTorque, 5000},
        {3, "1_ClutchLevelSelected_", "Huayra_ClutchUnloked_2", "Huayra_TurboStats", &Cars::Torque, 890},
        {4, "1_N2OLevelSelected_", "Huayra_N2OUnlocked_2", "Huayra_TurboStats", &Cars::Torque, 900},
    };
    Prefs().SetInt("Money", 100000);
    open();
    catalogue().CarSelected = 1;
    shop().SetCarSelected(1);
    int money = 100000;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.category);
        // Setting the field redraws nothing by itself. The two NextLevel() calls go from level 0
        // to 2 and bring the labels up to date.
        shop().CategorySelected = r.category;
        shop().NextLevel();
        shop().NextLevel();
        EXPECT_EQ(text("Garage/Level"), "Stage 2");
        EXPECT_EQ(text("Garage/Price"), "2000 $");
        EXPECT_TRUE(shown("Garage/Buy"));
        // Buying also fits: the level, the stat and the catalogue's car change below without a
        // call to FitPerformance().
        shop().BuyPerformance();
        money -= 2000;
        EXPECT_EQ(Prefs().GetInt("Money"), money);
        EXPECT_EQ(text("Garage/Money"), std::to_string(money) + " $");
        EXPECT_EQ(Prefs().GetInt(r.levelKey), 2);
        EXPECT_EQ(Prefs().GetInt(r.boughtKey), 1);
        EXPECT_FLOAT_EQ(Prefs().GetFloat(r.statsKey), r.expected);
        EXPECT_FLOAT_EQ(shownCar().*r.stat, r.expected);
        EXPECT_EQ(text("Garage/Price"), "");
        EXPECT_TRUE(shown("Garage/Fit"));
        EXPECT_FALSE(shown("Garage/Buy"));
    }
    // Car 0 is untouched, and the stats slider shows the shared torque the last fit wrote.
    EXPECT_EQ(Prefs().GetInt("0_EngineLevelSelected_", -1), -1);
    EXPECT_FLOAT_EQ(obj("Garage/Torque")->GetComponent<Slider>()->value(), 900);
    EXPECT_FLOAT_EQ(obj("Garage/Hp")->GetComponent<Slider>()->value(), 800);
}

TEST_F(PerformanceDetailsTest, TorqueShowsWhicheverOfTurboClutchAndN2OWasFittedLast) {
    open();
    shop().CategorySelected = 1;
    // The level is set directly and never bought, so only the fit is under test here.
    shop().TurboLevelSelected = 2;
    shop().FitPerformance();
    EXPECT_FLOAT_EQ(shownCar().Torque, 168 + 20);
    shop().CategorySelected = 3;
    shop().ClutchLevelSelected = 1;
    shop().FitPerformance();
    // The clutch's 25 replaces the turbo's 20 instead of joining it: 168 + 25 = 193, not 213.
    EXPECT_FLOAT_EQ(shownCar().Torque, 168 + 25);
    EXPECT_FLOAT_EQ(Prefs().GetFloat("Zonda_TurboStats"), 193);
    // Fitting does not ask for ownership, and level 0 puts the stock value back.
    shop().ClutchLevelSelected = 0;
    shop().FitPerformance();
    EXPECT_FLOAT_EQ(shownCar().Torque, 168);
}

TEST_F(PerformanceDetailsTest, AFreshCarShowsStageZeroEverywhereAndLevelsWrap) {
    open();
    for (int c = 0; c < PerformanceTuning::kCategories; ++c) {
        SCOPED_TRACE(c);
        // The step comes before the checks, so the categories are seen in the order 1, 2, 3, 4, 0.
        // Level 0 counts as owned though nothing was bought: no price, and Fit in place of Buy.
        shop().NextCategory();
        EXPECT_EQ(text("Garage/Level"), "Stage 0");
        EXPECT_EQ(text("Garage/Price"), "");
        EXPECT_TRUE(shown("Garage/Fit"));
        EXPECT_FALSE(shown("Garage/Buy"));
    }
    EXPECT_EQ(shop().CategorySelected, 0);  // five steps round the five categories
    // Levels run from 0 to 3, so one step back from 0 lands on 3 and one step on returns to 0.
    // Categories wrap the same way, from 0 back to 4.
    shop().PreviousLevel();
    EXPECT_EQ(shop().EngineLevelSelected, 3);
    EXPECT_EQ(text("Garage/Level"), "Stage 3");
    shop().NextLevel();
    EXPECT_EQ(text("Garage/Level"), "Stage 0");
    shop().PreviousCategory();
    EXPECT_EQ(shop().CategorySelected, 4);
    // Never written, the wallet reads as the catalogue's starting amount.
    EXPECT_EQ(text("Garage/Money"), "50000 $");
}

TEST_F(PerformanceDetailsTest, APurchaseAtTheWalletSucceedsAndOneBelowIsRefused) {
    // Engine level 3 costs 3 x 1000 = 3000, so this wallet is one short.
    Prefs().SetInt("Money", 2999);
    open();
    shop().EngineLevelSelected = 3;
    shop().BuyPerformance();
    EXPECT_TRUE(shown("Garage/NotMoney"));
    EXPECT_EQ(Prefs().GetInt("Money"), 2999);
    EXPECT_EQ(Prefs().GetInt("Zonda_EngineUnlocked_3", 0), 0);
    EXPECT_FALSE(Prefs().HasKey("0_EngineLevelSelected_"));
    EXPECT_FLOAT_EQ(shownCar().HorsePower, 120);
    shop().NotMoneyBack();
    // The wallet is changed behind the open shop's back, so the purchase has to read the stored
    // amount afresh. Level 3 is still selected from the refused try. Exactly 3000 is enough and
    // leaves 0, and the power becomes 120 + 300 = 420.
    Prefs().SetInt("Money", 3000);
    shop().BuyPerformance();
    EXPECT_EQ(Prefs().GetInt("Money"), 0);
    EXPECT_EQ(Prefs().GetInt("0_EngineLevelSelected_"), 3);
    EXPECT_FLOAT_EQ(shownCar().HorsePower, 420);
}

TEST_F(PerformanceDetailsTest, StoredLevelsAndStatsComeBackOnACarChange) {
    Prefs().SetInt("1_TurboLevelSelected_", 2);
    Prefs().SetInt("Huayra_TurboUnlocked_2", 1);
    Prefs().SetFloat("Huayra_TurboStats", 860);
    Prefs().SetInt("Money", 7000);
    open();
    catalogue().CarSelected = 1;
    shop().SetCarSelected(1);
    EXPECT_EQ(shop().TurboLevelSelected, 2);
    EXPECT_TRUE(shop().car[1].CarTurbo[2].Bought);
    // Ownership is kept for each level by itself: having level 2 does not bring level 1 with it.
    EXPECT_FALSE(shop().car[1].CarTurbo[1].Bought);
    EXPECT_FLOAT_EQ(shownCar().Torque, 860);
    EXPECT_FLOAT_EQ(shownCar().HorsePower, 600);  // nothing stored: kept
    EXPECT_EQ(text("Garage/Money"), "7000 $");
}

TEST_F(PerformanceDetailsTest, AStoredLevelTheCarLacksIsPassedOverWithAWarning) {
    // The car has levels 0 to 3. Buying and fitting must both leave the stock 120 alone, and the
    // starting money is ample, so it is not the wallet that stops them.
    Prefs().SetInt("0_EngineLevelSelected_", 9);
    open();
    shop().BuyPerformance();
    shop().FitPerformance();
    EXPECT_FLOAT_EQ(shownCar().HorsePower, 120);
    EXPECT_TRUE(Logger::contains("Zonda has no engine level 9"));
}

// ---- wheel-detail shop ------------------------------------------------------------------------

TEST_F(PerformanceDetailsTest, DetailsShowLiveAndAreKeptOnlyOnBack) {
    open();
    Transform* fl = obj("Cars/Zonda/FL")->transform();
    Transform* fr = obj("Cars/Zonda/FR")->transform();
    Transform* rl = obj("Cars/Zonda/RL")->transform();
    Transform* body = obj("Cars/Zonda/Body")->transform();
    // Camber is mirrored between the sides: the left wheel turns to 5 and the right to -5, which
    // reads as 355 because Euler angles come back within 0 to 360. The back offset moves the left
    // wheel from -0.8 to -0.7.
    details().SetFrontCamber(5);
    details().SetBackOffSet(0.1f);
    details().SetFrontHeight(0.05f);
    details().SetBackHeight(0.2f);
    EXPECT_NEAR(fl->localEulerAngles().y, 5, 1e-3);
    EXPECT_NEAR(fr->localEulerAngles().y, 355, 1e-3);
    EXPECT_NEAR(rl->localPosition().x, -0.7f, 1e-5);
    EXPECT_NEAR(body->localPosition().y, 0.2f, 1e-5);
    // The kit tells which height lifts the body parts: 0.3 + 0.05 is the front's, while the back's
    // 0.2 would give 0.5. The body's 0.2 alone would not settle it.
    EXPECT_NEAR(obj("Cars/Zonda/Kit")->transform()->localPosition().y, 0.35f, 1e-5);
    EXPECT_FALSE(Prefs().HasKey("Zonda_FrontCamber"));

    details().Back();
    const std::pair<const char*, float> stored[] = {
        {"Zonda_FrontCamber", 5}, {"Zonda_BackCamber", 0},     {"Zonda_FrontOffset", 0},
        {"Zonda_BackOffset", 0.1f}, {"Zonda_FrontHeight", 0.05f}, {"Zonda_BackHeight", 0.2f}};
    // Back() also stores the values nobody touched. The fallback of -1 tells a stored 0 from a key
    // that is absent.
    for (auto [key, v] : stored) EXPECT_FLOAT_EQ(Prefs().GetFloat(key, -1), v) << key;

    // A change not kept is thrown away by a car change; the stored values come back.
    details().SetFrontCamber(-8);
    // Going to car 1 and back makes the shop read car 0's stored values again, so the wheel and
    // the sliders return to 5 and 0.05 as well as the field.
    details().SetCarSelected(1);
    details().SetCarSelected(0);
    EXPECT_FLOAT_EQ(details().FrontCamber, 5);
    EXPECT_NEAR(fl->localEulerAngles().y, 5, 1e-3);
    EXPECT_FLOAT_EQ(obj("Garage/FrontCamber")->GetComponent<Slider>()->value(), 5);
    EXPECT_FLOAT_EQ(obj("Garage/FrontHeight")->GetComponent<Slider>()->value(), 0.05f);
}

}  // namespace
