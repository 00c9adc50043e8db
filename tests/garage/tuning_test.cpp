/*
 * Exercises the wheel shop and the cheat panel against the stored settings. The shop fixture gives
 * each of four holders one model per wheel set, so a test can act on the shop and then compare the
 * models that show, the shop's own fields and the keys in Prefs(). The cheat fixture types codes
 * into a text field or presses keys through the input layer. Settings stored before the first
 * frame() are picked up by it, and key presses also need a frame to arrive. The played-sound log
 * and the developer switch are static, so the fixtures set them again for each test.
 */
#include "garage/tuning_controller.h"

#include <string>
#include <vector>

#include "garage/cheat_controller.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/core/scene_file.h"
#include "platform/runtime.h"
#include "platform/ui/widgets.h"
#include "tests/garage/garage_fixture.h"
#include "tests/garage/paint_fixture.h"
#include "world/developer_option.h"

using namespace eng;
using namespace gearloft;
using gearloft::testing::PaintTest;
using gearloft::testing::RecordingPivot;

namespace {

constexpr int kSets = 4;
// Indexed by set. Set 0 costs nothing, which lets tests fit it without a purchase, and the
// distinct prices show which set was paid for.
constexpr int kPrices[kSets] = {0, 1000, 2500, 4000};

// A wheel shop on car 1 ("Sedan") of two, its four wheel sets' models made under the four
// holders and handed to the sets by AssignWheel, as the shop's prefab does.
class TuningTest : public PaintTest {
protected:
    Gearloft_Manager* manager = nullptr;
    RecordingPivot* pivot = nullptr;
    TuningController* shop = nullptr;
    // In the order FR, RR, FL, RL, the same as in wheelParent. Child i of each holder is the model
    // of set i.
    GameObject* holders[4] = {};

    void SetUp() override {
        PaintTest::SetUp();
        AudioSource::clearPlayedLog();
        manager = makeGarage();
        // Car 1 rather than 0, so that a key written for the wrong car would show up under index 0
        // or the name "Coupe".
        manager->SelectedCar = 1;
        pivot = Engine::createObject("Pivot")->AddComponent<RecordingPivot>();
        manager->cameraPivot = pivot;
        auto* go = Engine::createObject("Shop");
        go->AddComponent<AudioSource>();
        shop = go->AddComponent<TuningController>();
        shop->TuningCar.resize(2);
        shop->TuningCar[0].CarName = "Coupe";
        shop->TuningCar[1].CarName = "Sedan";
        for (auto& c : shop->TuningCar) {
            c.Wheels.resize(kSets);
            for (int i = 0; i < kSets; ++i) c.Wheels[size_t(i)].Price = kPrices[i];
        }
        const char* names[4] = {"FR", "RR", "FL", "RL"};
        for (int k = 0; k < 4; ++k) {
            holders[k] = Engine::createObject(names[k]);
            shop->wheelParent.push_back(holders[k]);
            // The children are added in set order because shown() finds the model of set i with
            // GetChild(i).
            for (int i = 0; i < kSets; ++i)
                Engine::createObject(std::string(names[k]) + std::to_string(i))
                    ->transform()
                    ->SetParent(holders[k]->transform());
        }
        shop->Buy = Engine::createObject("Buy");
        shop->Fit = Engine::createObject("Fit");
        shop->NotMoney = Engine::createObject("NotMoney");
        shop->NotMoney->SetActive(false);
        shop->Fit->SetActive(false);
        shop->ButtonSound = AudioClip::Create("click", 1);
        shop->BuySound = AudioClip::Create("buy", 1);
        shop->NotMoneySound = AudioClip::Create("refused", 1);
        for (const char* f : {"fit0", "fit1", "fit2"}) shop->FitSound.push_back(AudioClip::Create(f, 1));
        shop->CategoryImage.resize(7);
        shop->TuningCarSelected = 1;
        // Has to come last: it needs the holders' children and a filled wheelParent to have models
        // to hand out.
        shop->AssignWheel();
    }
    // The sets whose four models all show, and "mixed" when a set shows in part.
    std::string shown() const {
        // Counts for each set how many holders show its model. Set 2 alone gives "2", sets 0 and 2
        // together give "02", and set 1 on two wheels gives "mixed1". A single digit therefore
        // also proves that the set shown before was switched off on all four wheels.
        std::string out;
        for (int i = 0; i < kSets; ++i) {
            int on = 0;
            for (auto* h : holders) on += h->transform()->GetChild(i)->gameObject()->activeSelf();
            if (on == 4) out += std::to_string(i);
            else if (on) out += "mixed" + std::to_string(i);
        }
        return out;
    }
    void setMoney(int m) { Prefs().SetInt("Money", m); }
};

// The fitted set is stored under the car's index ("1WheelSelected") and ownership under its name
// and the set ("Sedan_Wheels_1"). The two are read independently: set 2 is put on although it is
// not owned, and owned set 1 is not shown.
TEST_F(TuningTest, StartsOnTheStoredSetOfTheGaragesCarInTheWheelCategory) {
    Prefs().SetInt("1WheelSelected", 2);
    Prefs().SetInt("Sedan_Wheels_1", 1);
    frame();
    EXPECT_EQ(shop->TuningCarSelected, 1);
    EXPECT_EQ(shop->CategorySelected, TuningController::kWheelCategory);
    EXPECT_EQ(shop->WheelSelected, 2);
    EXPECT_EQ(shown(), "2");
    EXPECT_TRUE(shop->TuningCar[1].Wheels[1].unlocked);
    EXPECT_FALSE(shop->TuningCar[1].Wheels[2].unlocked);
}

// One shop runs through the whole table, so each row starts from the set the row before left. Each
// "next" or "pick" adds one 5 to the recorded moves and "previous" adds none, which is why the
// expected list stops growing for two rows.
TEST_F(TuningTest, StepsAndPicksWrapBothWaysAndOnlyForwardAndPicksMoveTheCamera) {
    frame();
    struct Step {
        const char* op;
        int arg;
        int set;
        std::vector<int> moves;  // the camera's moves so far
    };
    // With four sets, stepping on from 3 gives 0 and stepping back from 0 gives 3. A pick out of
    // range is not reduced modulo the count: 9 gives 0, where 9 % 4 would give 1.
    const Step steps[] = {
        {"next", 0, 1, {5}},
        {"next", 0, 2, {5, 5}},
        {"next", 0, 3, {5, 5, 5}},
        {"next", 0, 0, {5, 5, 5, 5}},     // past the last set
        {"previous", 0, 3, {5, 5, 5, 5}},  // below the first, no camera move
        {"previous", 0, 2, {5, 5, 5, 5}},
        {"pick", 1, 1, {5, 5, 5, 5, 5}},
        {"pick", 9, 0, {5, 5, 5, 5, 5, 5}},  // past the last set
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.op) + " " + std::to_string(s.arg));
        const std::string op = s.op;
        if (op == "next") shop->NextTuningPart();
        else if (op == "previous") shop->PreviousTuningPart();
        else shop->SelectTunningPart(s.arg);
        EXPECT_EQ(shop->WheelSelected, s.set);
        EXPECT_EQ(shown(), std::to_string(s.set));
        EXPECT_EQ(pivot->moves, s.moves);
    }
    EXPECT_FALSE(Prefs().HasKey("1WheelSelected")) << "browsing stores nothing";
}

// The fixture has seven category images, so 6 steps on to 0 and 0 steps back to 6. Part steps are
// ignored while category 2 is selected: neither the set nor the camera moves.
TEST_F(TuningTest, CategoriesWrapWithinTheirCountAndAPickedCategoryIsTheWheels) {
    frame();
    shop->CategorySelected = 6;
    shop->NextTuningCategory();
    EXPECT_EQ(shop->CategorySelected, 0);
    shop->PreviousTuningCategory();
    EXPECT_EQ(shop->CategorySelected, 6);
    shop->CategorySelected = 2;
    shop->NextTuningPart();  // another category: the shown set stays
    EXPECT_EQ(shop->WheelSelected, 0);
    EXPECT_TRUE(pivot->moves.empty());
    shop->CategorypartSelected(3);
    EXPECT_EQ(shop->CategorySelected, 6);
}

// Set 2 costs 2500: exactly that is enough, one below is refused and changes nothing.
TEST_F(TuningTest, ASetIsBoughtWithExactlyItsPriceAndRefusedOneBelow) {
    struct Case {
        int money;
        bool bought;
        int left;
    };
    // The shop object lives through both cases, so everything the first purchase changes has to be
    // put back before the second: the store, the sound log and the three objects switched on or
    // off.
    for (const Case& c : {Case{2500, true, 0}, Case{2499, false, 2499}}) {
        SCOPED_TRACE(c.money);
        Prefs().DeleteAll();
        setMoney(c.money);
        AudioSource::clearPlayedLog();
        shop->NotMoney->SetActive(false);
        shop->Buy->SetActive(true);
        shop->Fit->SetActive(false);
        frame();
        // Reads the emptied store again. Without it the second case could still see the set as
        // unlocked and the money left by the first.
        shop->Load();
        shop->SelectTunningPart(2);
        shop->BuyPart();
        // The default of -1 tells a missing key from a real balance of 0, which is what 2500 -
        // 2500 leaves.
        EXPECT_EQ(Prefs().GetInt("Money", -1), c.left);
        EXPECT_EQ(shop->Money, c.left);
        EXPECT_EQ(shop->TuningCar[1].Wheels[2].unlocked, c.bought);
        EXPECT_EQ(Prefs().GetInt("Sedan_Wheels_2", 0), c.bought ? 1 : 0);
        EXPECT_EQ(Prefs().GetInt("1WheelSelected", -1), c.bought ? 2 : -1) << "fitted on purchase";
        EXPECT_EQ(shop->NotMoney->activeSelf(), !c.bought);
        EXPECT_EQ(shop->Buy->activeSelf(), !c.bought);
        EXPECT_EQ(shop->Fit->activeSelf(), c.bought);
        EXPECT_EQ(AudioSource::wasPlayed("buy"), c.bought);
        EXPECT_EQ(AudioSource::wasPlayed("refused"), !c.bought);
        EXPECT_FALSE(Prefs().HasKey("Coupe_Wheels_2")) << "the other car's set";
    }
}

// Back() returns to the stored set, not to the one shown before: from stored set 1, two steps
// reach 3 and Back() gives 1 again.
TEST_F(TuningTest, BackPutsTheFittedSetOnAgainAfterBrowsing) {
    Prefs().SetInt("1WheelSelected", 1);
    frame();
    shop->NextTuningPart();
    shop->NextTuningPart();
    ASSERT_EQ(shown(), "3");
    shop->Back();
    EXPECT_EQ(shop->WheelSelected, 1);
    EXPECT_EQ(shown(), "1");
    // A fit commits: Back then keeps the new set.
    shop->TuningCar[1].Wheels[2].unlocked = true;
    // Two methods with almost the same name: SelectTunningPart(i) only puts a set on show, while
    // SelectTuningPart() fits the set on show and stores it. The step to set 3 afterwards is
    // browsing again, so Back() undoes that step alone.
    shop->SelectTunningPart(2);
    shop->SelectTuningPart();
    shop->NextTuningPart();
    shop->Back();
    EXPECT_EQ(shown(), "2");
    EXPECT_EQ(Prefs().GetInt("1WheelSelected"), 2);
}

// Fitting needs either a price of 0 or the ownership flag. The default of -1 in the reads matters
// here, because 0 is itself a valid stored set.
TEST_F(TuningTest, OnlyABoughtOrFreeSetIsFitted) {
    frame();
    shop->SelectTunningPart(3);
    shop->SelectTuningPart();
    EXPECT_FALSE(Prefs().HasKey("1WheelSelected")) << "set 3 costs 4000 and is not bought";
    shop->SelectTunningPart(0);
    shop->SelectTuningPart();
    EXPECT_EQ(Prefs().GetInt("1WheelSelected", -1), 0) << "set 0 is free";
    // Changing the store alone does not reach the shop's unlocked flags, so Load() has to follow
    // before set 3 can be fitted.
    Prefs().SetInt("Sedan_Wheels_3", 1);
    shop->Load();
    shop->SelectTunningPart(3);
    shop->SelectTuningPart();
    EXPECT_EQ(Prefs().GetInt("1WheelSelected", -1), 3);
}

TEST_F(TuningTest, FitSoundsPlayInRotation) {
    frame();
    // Set 0 is on show and free, so each call really fits it. Four fits over three sounds come
    // round to fit0, and FSTP is left at 1, the index of the sound due next.
    for (int i = 0; i < 4; ++i) shop->SelectTuningPart();
    std::vector<std::string> fits;
    // Keeps the log lines that begin with "fit" and cuts them at '@', leaving the bare clip name.
    // Other sounds, such as the button's, are passed over.
    for (const auto& line : AudioSource::playedLog())
        if (line.rfind("fit", 0) == 0) fits.push_back(line.substr(0, line.find('@')));
    EXPECT_EQ(fits, (std::vector<std::string>{"fit0", "fit1", "fit2", "fit0"}));
    EXPECT_EQ(shop->FSTP, 1);
}

// The keys belong to car 0 and "Coupe" while the shop starts on car 1, so the values can only come
// from the change of car. HoodSelected goes back to 0 instead of carrying over.
TEST_F(TuningTest, ACarChangeLoadsThatCarsStoredSetAndOwnership) {
    Prefs().SetInt("0WheelSelected", 3);
    Prefs().SetInt("Coupe_Wheels_3", 1);
    frame();
    shop->HoodSelected = 2;
    shop->SetCarSelected(0);
    EXPECT_EQ(shop->HoodSelected, 0);
    EXPECT_EQ(shop->WheelSelected, 3);
    EXPECT_TRUE(shop->TuningCar[0].Wheels[3].unlocked);
}

// Holders with two blocks of children: the second block is the one the sets keep.
TEST_F(TuningTest, AssignWheelGoesBlockByBlockAndTheLastBlockWins) {
    // Each holder now has eight children, four from SetUp() and four new ones. Child i belongs to
    // set i % 4, so child 6 of the FR holder, "FRb2", replaces child 2 in set 2. The checks take a
    // different set for each wheel, which also catches swapped holders.
    for (auto* h : holders)
        for (int i = 0; i < kSets; ++i)
            Engine::createObject(h->name + "b" + std::to_string(i))
                ->transform()
                ->SetParent(h->transform());
    shop->AssignWheel();
    const auto& sets = shop->TuningCar[1].Wheels;
    EXPECT_EQ(sets[2].WheelFR->name, "FRb2");
    EXPECT_EQ(sets[0].WheelRR->name, "RRb0");
    EXPECT_EQ(sets[3].WheelFL->name, "FLb3");
    EXPECT_EQ(sets[1].WheelRL->name, "RLb1");
}

class CheatTest : public PaintTest {
protected:
    CheatController* cheat = nullptr;
    InputField* field = nullptr;

    void SetUp() override {
        PaintTest::SetUp();
        Runtime::installHooks();  // the keyboard reaches the frame
        DeveloperOption::enabled = true;
        auto* go = Engine::createObject("Cheats");
        cheat = go->AddComponent<CheatController>();
        cheat->CheatUI = Engine::createObject("Panel");
        cheat->MenuCanvas = Engine::createObject("Menu");
        cheat->MenuCanvas->SetActive(false);
        field = Engine::createObject("Field")->AddComponent<InputField>();
        cheat->CheatField = field;
        cheat->SceneToReload = "";
        frame();
    }
    void TearDown() override {
        // The switch is static, so it is turned off again here to keep later tests from running
        // with cheats allowed.
        DeveloperOption::enabled = false;
        Input::reset();
        PaintTest::TearDown();
    }
    void enter(const std::string& code) {
        field->setText(code);
        cheat->CheckCode();
    }
    // Presses both keys for one frame and releases them in a second one. Without that second frame
    // the keys would still count as held, and the next chord() would not be seen as a new press.
    void chord() {
        Input::pressKey(KeyCode::LeftControl);
        Input::pressKey(KeyCode::Backslash);
        frame();
        Input::releaseKey(KeyCode::Backslash);
        Input::releaseKey(KeyCode::LeftControl);
        frame();
    }
};

TEST_F(CheatTest, TheShippedCodeWordsAreSettingsNotFields) {
    // Compared with literals because the money test types whatever CodeAddMoney holds and would
    // not notice a changed word.
    EXPECT_EQ(cheat->CodeAddMoney, "moneybags");
    EXPECT_EQ(cheat->CodeEraseMemory, "cleanslate");
    EXPECT_EQ(cheat->TakeMeScreen, "takemescreen");
}

// The amount added next is the total the last use reached.
TEST_F(CheatTest, TheMoneyCodeOnAThousandLeavesSixThousandThenTwelveThousand) {
    // The first use adds 5000 to 1000. The 6000 reached becomes the next amount, so the second use
    // gives 6000 + 6000 = 12000. PlayerMoney ends at 6000, the balance before that last addition.
    Prefs().SetInt("Money", 1000);
    const int after[] = {6000, 12000};
    for (int total : after) {
        // Using the code clears Enabled, so it is set again for each round.
        cheat->Enabled = true;
        enter(cheat->CodeAddMoney);
        EXPECT_EQ(Prefs().GetInt("Money"), total);
        EXPECT_FALSE(cheat->Enabled);
        EXPECT_EQ(field->text(), "");
    }
    EXPECT_EQ(cheat->PlayerMoney, 6000);
    EXPECT_EQ(cheat->moneyToAdd, 12000);
}

// The answer replaces the typed text in the same field. "moneybag" is one letter short of the
// money code, so a partial match is not enough.
TEST_F(CheatTest, AnswersTheTestPhraseAndAnythingElse) {
    const std::pair<const char*, const char*> cases[] = {
        {"test", "Ok, This Works."}, {"moneybag", "Not Lucky :("}, {"", "Not Lucky :("}};
    for (const auto& [typed, answer] : cases) {
        enter(typed);
        EXPECT_EQ(field->text(), answer) << typed;
    }
}

TEST_F(CheatTest, TheEraseCodeEmptiesTheStoreAndTheScreenCodeTogglesTheMenu) {
    Prefs().SetInt("Money", 10);
    Prefs().SetString("Plate_Text0", "ABC");
    enter("cleanslate");
    EXPECT_FALSE(Prefs().HasKey("Money"));
    EXPECT_FALSE(Prefs().HasKey("Plate_Text0"));
    enter("takemescreen");
    EXPECT_TRUE(cheat->MenuCanvas->activeSelf());
    enter("takemescreen");
    EXPECT_FALSE(cheat->MenuCanvas->activeSelf());
    EXPECT_FALSE(cheat->CanvasEnabled);
}

// Erase-all starts the game again from the boot scene, so the next menu start is a first run.
TEST_F(CheatTest, TheEraseCodesDefaultSceneIsTheBootScene) {
    eng::SceneManager::clearRegistry();
    eng::registerSceneFolder(Runtime::defaultContentDir() + "/scenes");
    // A fresh component is asked because SetUp() has overwritten this field on the fixture's own.
    const std::string target = Engine::createObject("Other")->AddComponent<CheatController>()->SceneToReload;
    EXPECT_EQ(target, "TuningScene");
    const SceneInfo* s = SceneManager::find(target);
    // Copied out before the registry is cleared, so that s is not used afterwards. A scene that is
    // not found gives -1 and fails the check rather than reading through null.
    const int index = s ? s->buildIndex : -1;
    eng::SceneManager::clearRegistry();
    EXPECT_EQ(index, 0);
}

TEST_F(CheatTest, ControlBackslashOpensAndClosesThePanelOnlyInADevelopersBuild) {
    cheat->Enabled = false;
    frame();
    EXPECT_FALSE(cheat->CheatUI->activeSelf());
    chord();
    EXPECT_TRUE(cheat->CheatUI->activeSelf());
    EXPECT_TRUE(cheat->MenuCanvas->activeSelf()) << "the first opening also shows the menu";
    field->setText("typed");
    chord();
    EXPECT_FALSE(cheat->CheatUI->activeSelf());
    EXPECT_EQ(field->text(), "") << "closing clears the field";

    // With the switch off both ways in are shut: the chord leaves the panel closed, and a correct
    // code handed straight to CheckCode() adds no money.
    DeveloperOption::enabled = false;
    chord();
    EXPECT_FALSE(cheat->CheatUI->activeSelf());
    Prefs().SetInt("Money", 1000);
    enter("moneybags");
    EXPECT_EQ(Prefs().GetInt("Money"), 1000);
}

}  // namespace
