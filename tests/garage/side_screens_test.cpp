/*
 * Tests three garage screens, for tracks, options and repairs, by building a small scene from
 * JSON, loading it and running frames. The screens redraw their labels during a frame, so a test
 * changes a selection, runs a frame and then reads the text. All three use the same preference
 * store, and the track and repair screens spend from one wallet. A shared log of played clips
 * tells accepted actions from refused ones. The last test loads the real prefab and presses its
 * buttons to check the wiring.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "garage/car_repair_system.h"
#include "garage/catalogue_link.h"
#include "garage/options.h"
#include "garage/race_selection.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_file.h"
#include "platform/input/input.h"
#include "platform/runtime.h"
#include "platform/services/display.h"
#include "platform/store/settings_store.h"
#include "shell/loading.h"

using namespace eng;
using namespace gearloft;
using json = nlohmann::json;

namespace {

// The catalogue as the repair screen follows it: the car on show, set by the test.
class ShownCar : public GarageCarCatalogue {
public:
    int car = 0;
    int shownCar() const override { return car; }
};
// Registration lets the scene below create this type by name, and the base link lets it count as
// the catalogue that the repair screen follows.
REGISTER(ShownCar).base<GarageCarCatalogue>().FIELD(car);

// A reference to another object in the scene, written as its path from the root, which the loader
// resolves into a component's field.
json at(const std::string& path) { return {{"ref", path}}; }
json label(const std::string& name) {
    return {{"name", name}, {"components", {{{"type", "Text"}}}}};
}
json plain(const std::string& name, bool active = true) {
    return {{"name", name}, {"active", active}};
}

// The three screens on a garage canvas, as a scene file gives them.
class SideScreensTest : public ::testing::Test {
protected:
    // Clears state that outlives a single test: input, log, preferences, display settings, played
    // clips and registered scenes. Preferences are cleared here and in TearDown, so neither an
    // earlier run nor a later test is affected.
    void SetUp() override {
        Runtime::installHooks();
        Engine::reset();
        Input::reset();
        Logger::clear();
        Prefs().DeleteAll();
        Screen::resetForTests();
        AudioSource::clearPlayedLog();
        // The clips are created under the names the scene data uses, and each sound has a name of
        // its own, so the log shows which one was chosen.
        for (const char* clip : {"click", "buy", "poor", "mend", "back", "ok"})
            AudioClip::Create(clip, 0.1f);
        SceneManager::clearRegistry();
        // Track scenes must be registered under the names in the track list for SelectFunc to load
        // them.
        for (int t = 0; t < 3; ++t)
            SceneManager::registerScene({"Track" + std::to_string(t), 5 + t, {}, {}});
    }
    void TearDown() override {
        Prefs().DeleteAll();
        Screen::resetForTests();
        Input::reset();
        SceneManager::clearRegistry();
    }

    static json tracks() {
        json list = json::array();
        // The first two prices can be paid from the starting wallet of 50000, the third cannot.
        const int prices[] = {1000, 2500, 60000};
        for (int t = 0; t < 3; ++t)
            list.push_back({{"name", "Track " + std::to_string(t)},
                            {"SceneName", "Track" + std::to_string(t)},
                            {"price", prices[t]}});
        return list;
    }

    // Builds the whole scene as data, so a test can alter it before loading. Tests reach into it
    // by position: object 0 is the race screen with its loader at component 1 and the race
    // component at 2, and object 2 is the repair screen with its repair component at 2. Changing
    // these orders breaks those tests.
    static json scene(json trackList = tracks()) {
        json race = {{"type", "RaceSelection"},
                     {"track", std::move(trackList)},
                     {"TrackName", at("Race/Name")},
                     {"TrackPrice", at("Race/Price")},
                     {"StateText", at("Race/State")},
                     {"BestScoreText", at("Race/Best")},
                     {"TrackImage", at("Race/Image")},
                     {"Buy", at("Race/Buy")},
                     {"Select", at("Race/Select")},
                     {"NotMoney", at("Race/NotMoney")},
                     {"MoneyText", at("Race/Money")},
                     {"ButtonSound", "click"},
                     {"BuySound", "buy"},
                     {"NotMoneySound", "poor"},
                     {"Blur", at("Blur")}};
        json loader = {{"type", "LoadingScreen"}, {"LoadingScreenUI", at("Race/Loading")}};
        json options = {{"type", "Options"},      {"PlayerNameInput", at("Options/Name")},
                        {"BloomOutput", at("Options/Bloom")}, {"AuSource", at("Options")},
                        {"ButtonSound", "click"}, {"Accepted", "ok"},
                        {"Back", "back"},         {"Blur", at("Blur")}};
        // Each car has three prices, one per damage level from 0 to 2, and its own damage object
        // to show.
        json cars = json::array();
        for (const char* name : {"Zonda", "Huayra"})
            cars.push_back({{"CarName", name},
                            {"DamagePrice", {100, 400, 900}},
                            {"Damage", at(std::string("Repair/") + name + "Damage")}});
        json repair = {{"type", "CarRepairSystem"},
                       {"Car", cars},
                       {"CarDamaged", at("Repair/Damaged")},
                       {"MainMenu", at("Repair/Menu")},
                       {"PlayerMoney", at("Repair/Money")},
                       {"RepairPrice", at("Repair/Price")},
                       {"ButtonSound", "click"},
                       {"RepairSound", "mend"},
                       {"NotMoneySound", "poor"}};
        return {{"objects",
                 {{{"name", "Race"},
                   {"components", {{{"type", "AudioSource"}}, loader, race}},
                   {"children",
                    {label("Name"), label("Price"), label("State"), label("Best"),
                     {{"name", "Image"}, {"components", {{{"type", "Image"}}}}}, plain("Buy"),
                     plain("Select"), plain("NotMoney", false), label("Money"),
                     plain("Loading", false)}}},
                  {{"name", "Options"},
                   {"components", {{{"type", "AudioSource"}}, options}},
                   {"children",
                    {{{"name", "Name"}, {"components", {{{"type", "InputField"}}}}},
                     label("Bloom")}}},
                  {{"name", "Repair"},
                   {"components",
                    {{{"type", "AudioSource"}}, {{"type", "ShownCar"}}, repair}},
                   {"children",
                    {plain("Damaged", false), plain("Menu"), label("Money"), label("Price"),
                     plain("ZondaDamage", false), plain("HuayraDamage", false)}}},
                  plain("Blur", false)}}};
    }

    // Loaded and run to the first frame's end, so every screen has started.
    static void open(json doc = scene()) {
        loadObjects(doc, *Engine::activeScene(), "side screens");
        frame();
    }
    static void frame() { Engine::frame(1.0 / 60.0); }

    // Takes a root's name, optionally followed by a slash and a path below it: "Race/Name" finds
    // root Race and then its child Name. A path that is not found is reported as a failure and
    // gives null, so the helpers below need paths that exist.
    static GameObject* obj(const std::string& path) {
        const size_t slash = path.find('/');
        for (GameObject* r : Engine::activeScene()->GetRootGameObjects()) {
            if (r->name != path.substr(0, slash)) continue;
            if (slash == std::string::npos) return r;
            if (Transform* t = r->transform()->Find(path.substr(slash + 1))) return t->gameObject();
        }
        ADD_FAILURE() << "no object " << path;
        return nullptr;
    }
    static bool shown(const std::string& path) { return obj(path)->activeSelf(); }
    static std::string text(const std::string& path) {
        return obj(path)->GetComponent<Text>()->text;
    }
    static RaceSelection& race() { return *obj("Race")->GetComponent<RaceSelection>(); }
    static Options& options() { return *obj("Options")->GetComponent<Options>(); }
    static CarRepairSystem& repair() { return *obj("Repair")->GetComponent<CarRepairSystem>(); }
    static ShownCar& catalogue() { return *obj("Repair")->GetComponent<ShownCar>(); }
    // The clips played since the last call, by name.
    static std::vector<std::string> played() {
        // Log entries carry the clip's name before an '@', and the rest is cut off. The log is
        // emptied on each call, so tests also call this just to drop earlier sounds.
        std::vector<std::string> out;
        for (const std::string& entry : AudioSource::playedLog())
            out.push_back(entry.substr(0, entry.find('@')));
        AudioSource::clearPlayedLog();
        return out;
    }
    using Clips = std::vector<std::string>;
};

// ---- track selection ----------------------------------------------------------------------------

TEST_F(SideScreensTest, AFreshInstallShowsEveryTrackLockedWithScoreZero) {
    open();
    EXPECT_EQ(race().TotalTrack, 3);
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(race().track[size_t(t)].unlocked);
        EXPECT_EQ(race().track[size_t(t)].BestScore, 0);
        // The selection is set directly instead of by the arrows; the frame that follows brings
        // the labels and buttons up to date.
        race().TrackSelected = t;
        frame();
        EXPECT_EQ(text("Race/Name"), "Track " + std::to_string(t));
        EXPECT_EQ(text("Race/State"), "Locked");
        EXPECT_EQ(text("Race/Best"), "0");
        EXPECT_TRUE(shown("Race/Buy"));
        EXPECT_FALSE(shown("Race/Select"));
    }
    // The loop ended on track 2, so its price is the one on show.
    EXPECT_EQ(text("Race/Price"), "60000 $");
    // The wallet the catalogue shows before anything is bought.
    EXPECT_EQ(text("Race/Money"), "50000 $");
}

TEST_F(SideScreensTest, StoredTracksShowUnlockedWithTheirBestScore) {
    // The keys begin with the track's index. Track 2 is unlocked with a score, while track 1 has a
    // score alone, to show that the two are read independently.
    Prefs().SetInt("2TrackUnlocked", 1);
    Prefs().SetInt("2TrackScore", 345);
    Prefs().SetInt("1TrackScore", 12);
    open();
    race().TrackSelected = 2;
    frame();
    // The label's text is compared exactly as the screen writes it. An unlocked track shows no
    // price and offers Select in place of Buy.
    EXPECT_EQ(text("Race/State"), "Unloked");
    EXPECT_EQ(text("Race/Price"), "");
    EXPECT_EQ(text("Race/Best"), "345");
    EXPECT_FALSE(shown("Race/Buy"));
    EXPECT_TRUE(shown("Race/Select"));
    EXPECT_EQ(race().track[1].BestScore, 12);
    EXPECT_FALSE(race().track[1].unlocked);
}

TEST_F(SideScreensTest, TheTrackListWrapsAtBothEnds) {
    open();
    struct Case {
        int from;
        void (RaceSelection::*step)();
        int to;
    };
    // With three tracks, stepping on from 2 gives 0 and stepping back from 0 gives 2; the other
    // two cases are plain steps.
    for (Case c : {Case{2, &RaceSelection::Next, 0}, Case{0, &RaceSelection::Previous, 2},
                   Case{0, &RaceSelection::Next, 1}, Case{2, &RaceSelection::Previous, 1}}) {
        race().TrackSelected = c.from;
        (race().*c.step)();
        EXPECT_EQ(race().TrackSelected, c.to) << "from " << c.from;
        EXPECT_EQ(played(), Clips{"click"});
    }
    // The arrow keys step too.
    Input::pressKey(KeyCode::RightArrow);
    // The last case above left track 1 selected, so the right arrow leads to 2 and the left arrow
    // back to 1.
    frame();
    EXPECT_EQ(race().TrackSelected, 2);
    // The right key is released before the left one is pressed, so that only one direction is held
    // in the next frame.
    Input::releaseKey(KeyCode::RightArrow);
    Input::pressKey(KeyCode::LeftArrow);
    frame();
    EXPECT_EQ(race().TrackSelected, 1);
}

TEST_F(SideScreensTest, ATrackIsBoughtAtExactlyItsPriceAndRefusedAtOneLess) {
    // Track 1 costs 2500. A wallet of exactly that is emptied to 0, while 2499 is refused and left
    // whole.
    for (int wallet : {2500, 2499}) {
        SCOPED_TRACE(wallet);
        // The second round needs a fresh scene and store, or the track bought in the first would
        // still be unlocked.
        Engine::reset();
        Prefs().DeleteAll();
        Prefs().SetInt("Money", wallet);
        open();
        race().TrackSelected = 1;
        frame();
        // Drops any sounds from before, so the clip checked below belongs to the purchase.
        played();
        race().BuyFunc();
        frame();
        const bool bought = wallet == 2500;
        EXPECT_EQ(Prefs().GetInt("Money"), bought ? 0 : 2499);
        EXPECT_EQ(Prefs().GetInt("1TrackUnlocked"), bought ? 1 : 0);
        EXPECT_EQ(race().track[1].unlocked, bought);
        EXPECT_EQ(played(), Clips{bought ? "buy" : "poor"});
        EXPECT_EQ(shown("Race/NotMoney"), !bought);
        EXPECT_EQ(shown("Race/Select"), bought);
        EXPECT_EQ(text("Race/Money"), bought ? "0 $" : "2499 $");
    }
}

// Never written, the wallet is the catalogue's start: a first track bought spends from it
// rather than from a smaller default that would wipe the rest.
TEST_F(SideScreensTest, AFirstPurchaseSpendsFromTheStartingWallet) {
    open();
    // Track 0 is selected from the start and costs 1000, so 50000 becomes 49000.
    race().BuyFunc();
    EXPECT_EQ(Prefs().GetInt("Money"), 49000);
    // The repair screen reads the same wallet again when told to load, and shows it without the
    // currency sign.
    repair().Load();
    EXPECT_EQ(text("Repair/Money"), "49000");
}

// Asked for the loader but given none, the screen still goes to the track, only without the
// progress bar.
TEST_F(SideScreensTest, SelectLoadsTheTracksSceneWithOrWithoutTheLoader) {
    struct Case {
        bool ask, hasLoader;
    };
    for (Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(std::to_string(c.ask) + std::to_string(c.hasLoader));
        Engine::reset();
        json doc = scene();
        json& components = doc["objects"][0]["components"];
        components[2]["ShowLoadingScreen"] = c.ask;
        // The flag is set before the loader is removed, because erasing entry 1 moves the race
        // component from position 2 to 1.
        if (!c.hasLoader) components.erase(1);
        open(doc);
        race().TrackSelected = 2;
        race().SelectFunc();
        EXPECT_EQ(shown("Race/Loading"), c.ask && c.hasLoader);
        // Loading may take several frames, so up to 20 are run and the loop stops once the track's
        // scene is active.
        for (int i = 0; i < 20 && SceneManager::GetActiveScene().name != "Track2"; ++i) frame();
        EXPECT_EQ(SceneManager::GetActiveScene().name, "Track2");
    }
}

TEST_F(SideScreensTest, BlurComesWithTheScreenAndGoesWithBack) {
    open();
    race().ActivateBlur();
    EXPECT_TRUE(shown("Blur"));
    race().Back();
    EXPECT_FALSE(shown("Blur"));
    // One click comes from showing the blur and one from going back.
    EXPECT_EQ(played(), (Clips{"click", "click"}));
}

// A screen without tracks in its scene data answers every button without reaching past the
// list.
TEST_F(SideScreensTest, AnEmptyTrackListIsHarmless) {
    open(scene(json::array()));
    // Selecting with no tracks must not load anything, so the active scene's name is kept for
    // comparison.
    const std::string before = SceneManager::GetActiveScene().name;
    race().Next();
    race().Previous();
    race().BuyFunc();
    race().SelectFunc();
    frame();
    EXPECT_EQ(race().TrackSelected, 0);
    EXPECT_EQ(SceneManager::GetActiveScene().name, before);
    // The key is still absent: a purchase that finds no track does not even write the starting
    // wallet.
    EXPECT_FALSE(Prefs().HasKey("Money"));
}

// ---- options --------------------------------------------------------------------------------------

TEST_F(SideScreensTest, ResolutionAndQualityWrapAndReachTheDisplay) {
    open();
    struct Case {
        void (Options::*step)();
        int from, to;
        const char* key;
    };
    // The table covers three resolutions and five quality choices, each with a wrap at both ends
    // and one plain step.
    const Case cases[] = {
        {&Options::NextResolution, 2, 0, "Resolution"},
        {&Options::PreviousResolution, 0, 2, "Resolution"},
        {&Options::NextResolution, 0, 1, "Resolution"},
        {&Options::NextQuality, 4, 0, "Quality"},
        {&Options::PreviousQuality, 0, 4, "Quality"},
        {&Options::NextQuality, 1, 2, "Quality"},
    };
    for (const Case& c : cases) {
        const bool resolution = std::string(c.key) == "Resolution";
        SCOPED_TRACE(std::string(c.key) + " from " + std::to_string(c.from));
        (resolution ? options().ResolutionSelected : options().QualitySelected) = c.from;
        (options().*c.step)();
        EXPECT_EQ(resolution ? options().ResolutionSelected : options().QualitySelected, c.to);
        // The default of -1 tells a stored 0 from a key that was not written, which matters for
        // the cases that wrap to 0.
        EXPECT_EQ(Prefs().GetInt(c.key, -1), c.to);
        EXPECT_EQ(played(), Clips{"click"});
        if (resolution) {
            EXPECT_EQ(Screen::width(), Options::kResolutions[size_t(c.to)].width);
            EXPECT_EQ(Screen::height(), Options::kResolutions[size_t(c.to)].height);
        } else {
            // There are five choices but the engine's levels stop at 3, so choice 4 is stored as 4
            // and applied as 3.
            EXPECT_EQ(QualitySettings::GetQualityLevel(), std::min(c.to, 3));
        }
    }
}

TEST_F(SideScreensTest, FlagsFlipAndStoreZeroOrOne) {
    open();
    // Bloom and full screen both begin switched on, so the first flip stores 0 and the second 1.
    // Bloom's label follows, and full screen reaches the display at once.
    options().ChangeBloom();
    EXPECT_EQ(Prefs().GetInt("Bloom", -1), 0);
    EXPECT_EQ(text("Options/Bloom"), "False");
    options().ChangeBloom();
    EXPECT_EQ(Prefs().GetInt("Bloom", -1), 1);
    EXPECT_EQ(text("Options/Bloom"), "True");

    options().ChangeFullScreen();
    EXPECT_EQ(Prefs().GetInt("FullScreen", -1), 0);
    EXPECT_FALSE(Screen::fullScreen());
    options().ChangeFullScreen();
    EXPECT_EQ(Prefs().GetInt("FullScreen", -1), 1);
    EXPECT_TRUE(Screen::fullScreen());
    EXPECT_EQ(played(), (Clips{"click", "click", "click", "click"}));
}

TEST_F(SideScreensTest, TheNameAndPixelDensityAreStored) {
    open();
    // Changing the field's text is enough to store the name; no save step is called.
    obj("Options/Name")->GetComponent<InputField>()->setText("Ada");
    options().SetDPIFactor(1.5f);
    EXPECT_EQ(Prefs().GetString("PLayerName"), "Ada");
    EXPECT_EQ(options().PlayerName, "Ada");
    EXPECT_FLOAT_EQ(Prefs().GetFloat("DPIfactor"), 1.5f);
    EXPECT_EQ(played(), Clips{});  // the slider plays no click

    options().OpenOptions();
    EXPECT_TRUE(shown("Blur"));
    options().BackVoid();
    EXPECT_FALSE(shown("Blur"));
    EXPECT_EQ(played(), (Clips{"click", "back"}));
}

// Opening the screen after a restart keeps the name typed before: the field shows it rather
// than storing its own empty text over it.
TEST_F(SideScreensTest, TheStoredNameSurvivesOpeningTheScreen) {
    // The name is stored before the scene loads, as it would be after a restart.
    Prefs().SetString("PLayerName", "Ada");
    open();
    options().OpenOptions();
    EXPECT_EQ(Prefs().GetString("PLayerName"), "Ada");
    EXPECT_EQ(obj("Options/Name")->GetComponent<InputField>()->text(), "Ada");
    // Closing the screen is checked too, since it is another moment at which an empty field could
    // overwrite the name.
    options().BackVoid();
    EXPECT_EQ(Prefs().GetString("PLayerName"), "Ada");
}

// ---- repair ----------------------------------------------------------------------------------------

TEST_F(SideScreensTest, AFreshInstallFindsEveryCarIntact) {
    open();
    for (int car : {0, 1}) {
        // Changing the shown car is all that is needed: the repair screen picks it up in the next
        // frame. With no stored life, a car counts as 100.
        catalogue().car = car;
        frame();
        EXPECT_FLOAT_EQ(repair().Car[size_t(car)].CarLife, 100);
    }
    EXPECT_FALSE(shown("Repair/Damaged"));
    EXPECT_TRUE(shown("Repair/Menu"));
    EXPECT_EQ(text("Repair/Money"), "50000");
    // An intact car still shows a price, here the first in its list, because the damage level
    // begins at 0.
    EXPECT_EQ(text("Repair/Price"), "100");
}

TEST_F(SideScreensTest, ThePriceFollowsTheDamageLevelAndTheWalletPaysItExactly) {
    struct Case {
        float life;
        bool damaged;
        int level;  // -1: kept from before (set to 1 first)
        int price;
    };
    // From 90 upwards a car is intact. Below that, level 0 lasts until just above 50, level 1
    // until just above 25, and level 2 down to 0. So 89.9 costs 100, 50 costs 400 and 25 costs
    // 900. Intact cars and a life below 0 leave the level unchanged.
    const Case cases[] = {
        {100, false, -1, 400}, {90, false, -1, 400}, {89.9f, true, 0, 100}, {50.5f, true, 0, 100},
        {50, true, 1, 400},    {25.5f, true, 1, 400}, {25, true, 2, 900},   {0, true, 2, 900},
        {-5, true, -1, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        Engine::reset();
        Prefs().DeleteAll();
        Prefs().SetFloat("Huayra_Life", c.life);
        // The wallet holds exactly the price, so a correct payment ends at 0 and any other price
        // would show as a different sum or a refusal.
        Prefs().SetInt("Money", c.price);
        open();
        // The level is set to 1 before the car is switched, so the rows that keep the level show
        // the price 400 belonging to it.
        repair().DamageLevel = 1;
        catalogue().car = 1;
        frame();
        EXPECT_EQ(shown("Repair/Damaged"), c.damaged);
        EXPECT_EQ(shown("Repair/HuayraDamage"), c.damaged);
        EXPECT_EQ(shown("Repair/Menu"), !c.damaged);
        EXPECT_EQ(repair().DamageLevel, c.level < 0 ? 1 : c.level);
        EXPECT_EQ(text("Repair/Price"), std::to_string(c.price));
        played();
        repair().Repair();
        // The rows with an intact car pay as well: Repair charges the price on show and sets the
        // life to 100.
        EXPECT_EQ(Prefs().GetInt("Money", -1), 0);
        EXPECT_FLOAT_EQ(Prefs().GetFloat("Huayra_Life"), 100);
        EXPECT_FLOAT_EQ(repair().Car[1].CarLife, 100);
        EXPECT_EQ(played(), Clips{"mend"});
    }
}

TEST_F(SideScreensTest, ARepairOneShortStoresNothing) {
    // A life of 10 is level 2, which costs 900, so 899 is one short. The shown car is 0, the
    // Zonda, by default.
    Prefs().SetFloat("Zonda_Life", 10);
    Prefs().SetInt("Money", 899);
    open();
    played();
    repair().Repair();
    EXPECT_EQ(Prefs().GetInt("Money"), 899);
    EXPECT_FLOAT_EQ(Prefs().GetFloat("Zonda_Life"), 10);
    EXPECT_EQ(played(), Clips{"poor"});

    // Going back hides the damage panel and the car's damage object, and leaves the menu hidden as
    // well.
    repair().Back();
    EXPECT_FALSE(shown("Repair/Damaged"));
    EXPECT_FALSE(shown("Repair/ZondaDamage"));
    EXPECT_FALSE(shown("Repair/Menu"));
}

// Scene data that does not cover the catalogue: a car or price it lacks is reported and
// nothing is charged.
TEST_F(SideScreensTest, ACarOrPriceTheListLacksChargesNothing) {
    json doc = scene();
    // The second car keeps a price for level 0 only, while its life of 10 calls for level 2. The
    // price label then stays empty.
    doc["objects"][2]["components"][2]["Car"][1]["DamagePrice"] = {100};
    Prefs().SetFloat("Huayra_Life", 10);
    Prefs().SetInt("Money", 1000);
    open(doc);
    catalogue().car = 1;
    frame();
    EXPECT_EQ(text("Repair/Price"), "");
    repair().Repair();
    EXPECT_TRUE(Logger::contains("Huayra has no price for damage level 2"));
    // Index 7 lies beyond the two cars in the list, and both Repair and Back are called with it.
    catalogue().car = 7;
    frame();
    repair().Repair();
    repair().Back();
    EXPECT_TRUE(Logger::contains("no car 7 among 2"));
    EXPECT_EQ(Prefs().GetInt("Money"), 1000);
    EXPECT_FLOAT_EQ(Prefs().GetFloat("Huayra_Life"), 10);
}

// ---- the prefab -------------------------------------------------------------------------------------

// The screens as the game ships them: each button reaches its operation.
TEST_F(SideScreensTest, TheShippedScreensButtonsAreWired) {
    Resources::registerFolder(Runtime::defaultContentDir() + "/resources");
    GameObject* root = Resources::Instantiate("GarageSideScreens");
    ASSERT_TRUE(root);
    // Fails when the object is not found or when the click is not accepted, and names the path, so
    // a button renamed in the prefab is easy to trace.
    auto press = [&](const std::string& path) {
        Transform* t = root->transform()->Find(path);
        EXPECT_TRUE(t && t->gameObject()->GetComponent<Button>()->Click()) << path;
    };
    GameObject* tracks = root->transform()->Find("Tracks")->gameObject();
    auto& screen = *tracks->GetComponent<RaceSelection>();
    // The list is filled before the screen is switched on, so it starts with two tracks. The
    // second gets a price of 700 and is reached with one press of Next.
    screen.track = {{}, {}};
    screen.track[1].price = 700;
    tracks->SetActive(true);
    frame();
    press("Tracks/Next");
    EXPECT_EQ(screen.TrackSelected, 1);
    press("Tracks/Buy");
    EXPECT_EQ(Prefs().GetInt("Money"), 50000 - 700);
    EXPECT_EQ(Prefs().GetInt("1TrackUnlocked"), 1);

    GameObject* options = root->transform()->Find("Options")->gameObject();
    options->SetActive(true);
    frame();
    // Resolution goes from 0 to 1, quality steps back from 0 and wraps to 4, and bloom flips from
    // on to off.
    press("Options/ResolutionNext");
    press("Options/QualityPrevious");
    press("Options/Bloom");
    root->transform()->Find("Options/DPI")->gameObject()->GetComponent<Slider>()->setValue(1.25f);
    EXPECT_EQ(Prefs().GetInt("Resolution", -1), 1);
    EXPECT_EQ(Prefs().GetInt("Quality", -1), 4);
    EXPECT_EQ(Prefs().GetInt("Bloom", -1), 0);
    EXPECT_EQ(root->transform()->Find("Options/Bloom/Value")->gameObject()->GetComponent<Text>()->text,
              "False");
    EXPECT_FLOAT_EQ(Prefs().GetFloat("DPIfactor"), 1.25f);

    GameObject* repairs = root->transform()->Find("Repair")->gameObject();
    auto& mend = *repairs->GetComponent<CarRepairSystem>();
    mend.Car = {{}};
    mend.Car[0].CarName = "Zonda";
    mend.Car[0].DamagePrice = {10, 20, 30};
    // A life of 40 lies between 25 and 50, which is level 1, so the repair costs the second price,
    // 20.
    Prefs().SetFloat("Zonda_Life", 40);
    mend.Load();
    EXPECT_TRUE(root->transform()->Find("Repair/Damaged")->gameObject()->activeSelf());
    press("Repair/Damaged/Repair");
    EXPECT_FLOAT_EQ(Prefs().GetFloat("Zonda_Life"), 100);
    // The track and the repair are both paid from the starting wallet: 50000 less 700 and 20
    // leaves 49280.
    EXPECT_EQ(Prefs().GetInt("Money"), 50000 - 700 - 20);
}

}  // namespace
