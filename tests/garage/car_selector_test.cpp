#include "garage/car_selector.h"

#include "garage/car_repair_system.h"
#include "garage/change_color.h"
#include "platform/audio/audio.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "shell/progress_keys.h"
#include "tests/garage/paint_fixture.h"

using namespace eng;
using namespace gearloft;
using gearloft::testing::PaintTest;

namespace {

// Each hand-over target notes the car it was given and when.
struct Handed {
    // One log for all targets, so their order shows. note() follows this pointer unchecked, so
    // wire() must set it before the first hand-over.
    std::vector<std::pair<std::string, int>>* log;
    std::string who;
    // Entries read like "body@<time>", with the engine's time written by std::to_string; a test
    // that compares whole entries must format the time the same way.
    void note(int car) const { log->push_back({who + "@" + std::to_string(Time::time()), car}); }
};
// Derives from the real component so that it fits the selector's field, while the override only
// notes the call and does none of the tuning work. The three structs below follow the same
// pattern.
struct Details : GarageDetailsTuning, Handed {
    void SetCarSelected(int car) override { note(car); }
};
struct Body : GarageTuningController, Handed {
    void SetCarSelected(int car) override { note(car); }
};
struct Performance : GaragePerformanceTuning, Handed {
    void SetCarSelected(int car) override { note(car); }
};
struct Livery : GarageLiveryPainter, Handed {
    void SetCarSelected(int car) override { note(car); }
};

// Builds on the paint fixture because the hand-over also reaches a ChangeColor.
class CarSelectorTest : public PaintTest {
protected:
    // Must equal the number of default prices in makeSelector().
    static constexpr int kCatalogue = 4;
    void SetUp() override {
        PaintTest::SetUp();
        Input::reset();
        AudioSource::clearPlayedLog();
        // The clips must exist before makeSelector() loads them by name.
        for (const char* clip : {"click", "buy", "broke"}) AudioClip::Create(clip, 0.1f);
    }

    // One car per price, named by its index. The selector has not started when this returns, so
    // fields can still be set before the first frame().
    CarSelector* makeSelector(std::vector<int> prices = {0, 1000, 2500, 40000}) {
        auto* go = Engine::createObject("Selector");
        go->AddComponent<AudioSource>();
        auto* s = go->AddComponent<CarSelector>();
        for (size_t i = 0; i < prices.size(); ++i) {
            Cars c;
            c.name = "car" + std::to_string(i);
            c.carObj = Engine::createObject(c.name);
            c.price = prices[i];
            s->car.push_back(c);
        }
        s->ButtonSound = AudioClip::Load("click");
        s->BuySound = AudioClip::Load("buy");
        s->NotMoneySound = AudioClip::Load("broke");
        return s;
    }
    static std::vector<std::string> sounds() {
        std::vector<std::string> out;
        // A log entry is the clip's name, an '@' and more; only the name is kept.
        for (const std::string& e : AudioSource::playedLog()) out.push_back(e.substr(0, e.find('@')));
        return out;
    }
    // Index of the one active car, -1 when none is active, -2 when several are. With cars 1 and 2
    // active it goes from -1 to 1 to -2, and a third can't turn it back into an index.
    static int shownCar(const CarSelector& s) {
        int shown = -1;
        for (size_t i = 0; i < s.car.size(); ++i)
            if (s.car[i].carObj->activeSelf()) shown = shown == -1 ? int(i) : -2;
        return shown;
    }
    // Every target wired to the selector, noting into `log`.
    void wire(CarSelector* s, std::vector<std::pair<std::string, int>>& log) {
        auto* go = Engine::createObject("Targets");
        // Generic over the target's type, so each pointer comes back as its own type and fits its
        // own field.
        auto add = [&](auto* t, const char* who) {
            t->log = &log;
            t->who = who;
            return t;
        };
        s->DetailsScript = add(go->AddComponent<Details>(), "details");
        s->BodyScript = add(go->AddComponent<Body>(), "body");
        s->PerformanceScript = add(go->AddComponent<Performance>(), "performance");
        s->DecalsSystemScript = add(go->AddComponent<Livery>(), "livery");
    }
};

TEST_F(CarSelectorTest, BrowsingWrapsAtBothEndsAndShowsOneCar) {
    CarSelector* s = makeSelector();
    frame();
    EXPECT_EQ(s->TotalCar, kCatalogue);
    EXPECT_EQ(shownCar(*s), 0);
    // One step back from 0 lands on 3, the last of four; the next step forward wraps to 0 again.
    s->Previous();
    EXPECT_EQ(s->CarSelected, 3);
    EXPECT_EQ(shownCar(*s), 3);
    s->Next();
    EXPECT_EQ(s->CarSelected, 0);
    s->Next();
    EXPECT_EQ(shownCar(*s), 1);
    // Three steps, three clicks: starting up makes no sound.
    EXPECT_EQ(sounds(), (std::vector<std::string>{"click", "click", "click"}));
}

TEST_F(CarSelectorTest, AnArrowKeyStepsOnceAFrame) {
    CarSelector* s = makeSelector();
    s->CanKeyboardChange = true;
    frame();
    Input::pressKey(KeyCode::RightArrow);
    Input::beginFrame();
    // With the arrow down, asking for car 0 ends on car 1, so the call reads the key itself and
    // adds a single step. Once the key is up the same call stays on 0.
    s->SetCarFromList(0);
    EXPECT_EQ(s->CarSelected, 1);
    EXPECT_EQ(shownCar(*s), 1);
    Input::releaseKey(KeyCode::RightArrow);
    Input::beginFrame();
    s->SetCarFromList(0);
    EXPECT_EQ(s->CarSelected, 0);
}

TEST_F(CarSelectorTest, TheWalletStartsAtStartMoneyAndBuysAtExactlyThePrice) {
    Prefs().SetInt(Keys::TotalCoins, 77);
    // The last price equals the starting wallet, so the purchase must pass at equality and leave
    // exactly 0.
    CarSelector* s = makeSelector({0, 1000, 2500, 50000});
    frame();
    EXPECT_EQ(s->Money, 50000) << "not the field's 5000";
    s->SetCarFromList(3);
    s->BuyFunc();
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(Prefs().GetInt(Keys::Money, -1), 0);
    EXPECT_TRUE(s->car[3].Unlocked);
    EXPECT_EQ(Prefs().GetInt("3CarUnlocked"), 1);
    EXPECT_EQ(Prefs().GetInt(Keys::CarSelected, -1), 3) << "bought and selected";
    EXPECT_EQ(sounds(), (std::vector<std::string>{"click", "buy"})) << "selected, then the till";
    EXPECT_EQ(Prefs().GetInt(Keys::TotalCoins), 77) << "coins are another wallet";

    // One short: only the refusal sounds.
    AudioSource::clearPlayedLog();
    // 999 against a price of 1000, the nearest amount that must be refused.
    Prefs().SetInt(Keys::Money, 999);
    s->SetCarFromList(1);
    s->BuyFunc();
    EXPECT_EQ(Prefs().GetInt(Keys::Money), 999);
    EXPECT_FALSE(s->car[1].Unlocked);
    EXPECT_EQ(Prefs().GetInt("1CarUnlocked"), 0);
    EXPECT_EQ(Prefs().GetInt(Keys::CarSelected), 3);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"broke"}));

    // A new run reads the catalogue's ownership back.
    Engine::reset();
    // The new selector's cars are built without any ownership, so what it shows as unlocked can
    // only come from the stored keys.
    CarSelector* again = makeSelector({0, 1000, 2500, 50000});
    frame();
    EXPECT_TRUE(again->car[3].Unlocked);
    EXPECT_FALSE(again->car[1].Unlocked);
}

TEST_F(CarSelectorTest, WithoutAutoBuyAPurchaseLeavesTheSelectionAlone) {
    CarSelector* s = makeSelector();
    s->AutoBuyCar = false;
    frame();
    s->SetCarFromList(2);
    s->BuyFunc();
    EXPECT_EQ(Prefs().GetInt(Keys::Money), 50000 - 2500);
    // Still the default: the key was never written, and without a selection no click sounds
    // either.
    EXPECT_EQ(Prefs().GetInt(Keys::CarSelected, -1), -1);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"buy"}));
}

TEST_F(CarSelectorTest, APurchaseSpendsTheWalletAsStoredNotAsLastRead) {
    CarSelector* s = makeSelector();
    frame();
    ASSERT_EQ(s->Money, 50000);
    Prefs().SetInt(Keys::Money, 2000);  // another garage screen spent from it since
    s->SetCarFromList(2);
    // Put back after SetCarFromList() in case that call refreshes the field. The car costs 2500,
    // so the field's 50000 would pay for it and the stored 2000 does not.
    s->Money = 50000;  // as the selector last read it
    s->BuyFunc();
    EXPECT_EQ(Prefs().GetInt(Keys::Money), 2000);
    EXPECT_FALSE(s->car[2].Unlocked);
}

TEST_F(CarSelectorTest, BackReturnsToTheSelectedCar) {
    Prefs().SetInt(Keys::CarSelected, 2);
    CarSelector* s = makeSelector();
    frame();
    s->Next();
    s->BackFunc();
    EXPECT_EQ(s->CarSelected, 2);
    EXPECT_EQ(shownCar(*s), 2);
    s->SetCarFromList(1);
    // Selecting moves the point of return: from here Back leads to car 1, no longer to the stored
    // 2.
    s->SelectFunc();
    s->SetCarFromList(3);
    s->BackFunc();
    EXPECT_EQ(s->CarSelected, 1);
}

TEST_F(CarSelectorTest, TheHandOverReachesEveryControllerAtOnceOrStepByStep) {
    // Different reds for cars 2 and 3, so the paint's value tells which car it loaded.
    Prefs().SetFloat("2RedMat", 0.25f);
    Prefs().SetFloat("3RedMat", 0.75f);
    makeGarage(kCatalogue);
    ChangeColor* paint = makePaint();
    // Car 3 is handed over further down and needs its own entries in the paint's lists.
    for (auto* list : {&paint->Mat, &paint->colorMat, &paint->GMat, &paint->w1Mat, &paint->Nmat})
        list->push_back(Material::Create("car3_" + std::to_string(list->size())));
    paint->PlateTexts.push_back(Engine::createObject("P3")->AddComponent<TextMesh>());
    std::vector<std::pair<std::string, int>> log;
    CarSelector* s = makeSelector();
    s->ColorScript = paint;
    wire(s, log);
    frame();

    s->SetCarFromList(2);
    // No frame has passed since the call, so all four entries must carry this very time. The log
    // was not cleared after start-up, so the exact match also shows that starting hands nothing
    // over.
    const std::string now = std::to_string(Time::time());
    EXPECT_EQ(log, (std::vector<std::pair<std::string, int>>{{"details@" + now, 2},
                                                             {"body@" + now, 2},
                                                             {"performance@" + now, 2},
                                                             {"livery@" + now, 2}}));
    EXPECT_EQ(paint->CarSelected, 2);
    EXPECT_FLOAT_EQ(paint->R, 0.25f);
    EXPECT_FLOAT_EQ(colorOf(paint->colorMat, 2).r, 0.25f);

    // Half a second between steps: four waits, two seconds; a car browsed to during the
    // waits is the one the later steps hand over.
    log.clear();
    s->LatencyTime = 0.5f;
    s->SetCarFromList(1);
    const double start = Time::time();
    // 0.55 s covers just the first wait, so only the details step has run, still with car 1.
    Engine::runFor(0.55);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].second, 1);
    // Set directly, because SetCarFromList() would begin another hand-over.
    s->CarSelected = 3;
    // 0.55 + 1.5 = 2.05 s, just past the last step at 2.0 s.
    Engine::runFor(1.5);
    ASSERT_EQ(log.size(), 4u);
    for (size_t i = 1; i < log.size(); ++i) EXPECT_EQ(log[i].second, 3) << log[i].first;
    EXPECT_EQ(log[3].first.substr(0, 6), "livery");
    const double last = std::stod(log[3].first.substr(log[3].first.find('@') + 1));
    EXPECT_NEAR(last - start, 2.0, 0.05);
    EXPECT_EQ(paint->CarSelected, 3);
    EXPECT_FLOAT_EQ(paint->R, 0.75f);
}

TEST_F(CarSelectorTest, AnEmptyCatalogueStepsNowhere) {
    CarSelector* s = makeSelector({});
    frame();
    s->Next();
    s->Previous();
    s->BuyFunc();
    EXPECT_EQ(s->CarSelected, 0);
    // With no cars not even the starting money is written.
    EXPECT_EQ(Prefs().GetInt(Keys::Money, -1), -1);
}

// The repair screen beside the catalogue follows the car the catalogue shows.
TEST_F(CarSelectorTest, TheRepairScreenFollowsTheBrowsedCar) {
    CarSelector* s = makeSelector();
    // Put on the selector's own object and given no reference; it has to find the selector by
    // itself.
    auto* mend = s->gameObject()->AddComponent<CarRepairSystem>();
    for (int i = 0; i < kCatalogue; ++i) {
        CarRepairSystem::Cars c;
        c.CarName = "car" + std::to_string(i);
        c.DamagePrice = {10, 20, 30};
        mend->Car.push_back(c);
    }
    frame();
    EXPECT_EQ(mend->CarSelectorScript.get(), s);
    s->Next();
    s->Next();
    // The repair screen is compared after a frame, not straight after the steps.
    frame();
    EXPECT_EQ(mend->CarSelected, 2);
}

}  // namespace
