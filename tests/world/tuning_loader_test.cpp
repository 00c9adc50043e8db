/*
 * Checks the two components that leave one entry showing in each list of car parts: TuningLoader
 * goes by the stored preferences, RandomTuning by a random draw. Each test fills the lists with
 * bare named objects, runs one frame and reads back which of them are still active. The helpers
 * work on CarPartsLook, which both components can be passed as, so they serve both.
 */
#include "world/tuning_loader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/render/text_mesh.h"
#include "platform/store/settings_store.h"
#include "tests/core/world_fixture.h"
#include "world/random_tuning.h"

using namespace eng;
using namespace gearloft;

namespace {

using Parts = std::vector<Ref<GameObject>>;

class TuningLoaderTest : public eng::testing::WorldTest {
protected:
    // The fixed seed makes the random draws the same on each run, so the check that cars differ
    // cannot fail by chance.
    void SetUp() override {
        WorldTest::SetUp();
        Prefs().DeleteAll();
        Random::InitState(11);
    }
    static Parts parts(const std::string& kind, int n) {
        Parts out;
        for (int i = 0; i < n; ++i) out.push_back(Engine::createObject(kind + std::to_string(i)));
        return out;
    }
    // Which entries show, as their indices.
    static std::string shown(const Parts& p) {
        // The indices are joined without a separator: "0" is the first entry alone, "01" the first
        // two together, and an empty string means none shows. This stays readable only for lists
        // of up to ten entries.
        std::string out;
        for (size_t i = 0; i < p.size(); ++i)
            if (p[i]->activeSelf()) out += std::to_string(i);
        return out;
    }
    // The four wheel lists get the same length because a single WheelSelected indexes all of them.
    static void fill(CarPartsLook& c, int kits, int sets) {
        c.FrontBumpers = parts("FrontBumper", kits);
        c.RearBumpers = parts("RearBumper", kits);
        c.SideSkirts = parts("SideSkirt", kits);
        c.Hoods = parts("Hood", kits);
        c.Roofs = parts("Roof", kits);
        c.spoilers = parts("Spoiler", kits);
        c.WheelFR = parts("FR", sets);
        c.WheelRR = parts("RR", sets);
        c.WheelFL = parts("FL", sets);
        c.WheelRL = parts("RL", sets);
    }
    // The order matters: body kinds are at 0 to 5 and wheels at 6 to 9, and both the expected
    // strings and the random picks are written to match. The pointers lead into c, which has to
    // outlive the result.
    static std::vector<const Parts*> all(const CarPartsLook& c) {
        return {&c.FrontBumpers, &c.RearBumpers, &c.SideSkirts, &c.Hoods, &c.Roofs,
                &c.spoilers,     &c.WheelFR,     &c.WheelRR,    &c.WheelFL, &c.WheelRL};
    }
};

TEST_F(TuningLoaderTest, ShowsTheStoredKitWheelsAndPlateOfItsCar) {
    struct Case {
        std::vector<std::pair<const char*, int>> stored;
        const char* plate;  // stored plate text; null: none
        std::vector<std::string> shows;  // by kind, as all() lists them
        const char* plateShown;
    };
    // With nothing stored, each kind shows entry 0 and the plate reads "ZPX". In the second row
    // "2WheelSelected" belongs to car 2, so car 3 must still show wheel set 2, not 1.
    const Case cases[] = {
        {{}, nullptr, {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}, "ZPX"},
        {{{"3FrontBumperSelected", 1}, {"3RearBumperSelected", 1}, {"3SideSkirtSelected", 0},
          {"3HoodSelected", 1}, {"3RoofSelected", 1}, {"3SpoilerSelected", 1}, {"3WheelSelected", 2},
          {"2WheelSelected", 1}},
         "K1T",
         {"1", "1", "0", "1", "1", "1", "2", "2", "2", "2"},
         "K1T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plate ? c.plate : "nothing stored");
        // SetUp runs once per test, not per row, so the scene and the preferences are cleared
        // again here.
        Engine::reset();
        Prefs().DeleteAll();
        for (auto& [k, v] : c.stored) Prefs().SetInt(k, v);
        if (c.plate) Prefs().SetString("Plate_Text3", c.plate);
        auto* car = Engine::createObject("Car");
        auto* loader = car->AddComponent<TuningLoader>();
        // The car number, the lists and the plate are all set before frame(), as the loader has to
        // find them in place when it runs.
        loader->CarNumber = 3;
        fill(*loader, 2, 4);
        loader->PlateText = Engine::createObject("Plate")->AddComponent<TextMesh>();
        frame();
        std::vector<std::string> shows;
        for (const Parts* p : all(*loader)) shows.push_back(shown(*p));
        EXPECT_EQ(shows, c.shows);
        EXPECT_EQ(loader->PlateText->text, c.plateShown);
        // Entry 6 is the front right wheel list, whose shown index is the stored set number.
        EXPECT_EQ(loader->WheelSelected, std::stoi(c.shows[6]));
    }
}

// A car with no kit keeps what it has; one that does not load its plate keeps its label.
TEST_F(TuningLoaderTest, EmptyKindsAndAnUnloadedPlateAreLeftAsTheyAre) {
    // No CarNumber is set below, so the key uses 0, the number the loader is expected to start
    // with.
    Prefs().SetInt("0WheelSelected", 1);
    auto* loader = Engine::createObject("Car")->AddComponent<TuningLoader>();
    loader->WheelFR = parts("FR", 2);
    loader->WheelRR = parts("RR", 2);
    loader->WheelFL = parts("FL", 2);
    loader->WheelRL = parts("RL", 2);
    loader->LoadPlate = false;
    loader->PlateText = Engine::createObject("Plate")->AddComponent<TextMesh>();
    loader->PlateText->text = "OWN";
    frame();
    EXPECT_EQ(shown(loader->WheelFR), "1");
    EXPECT_EQ(shown(loader->WheelRL), "1");
    EXPECT_EQ(loader->PlateText->text, "OWN");
    // The word "null" is the text the field holds when no plate was loaded, not an empty string.
    EXPECT_EQ(loader->PlateTextLoaded, "null");
}

// A stored set past the car's sets shows none, rather than reaching past the list.
TEST_F(TuningLoaderTest, AStoredSetPastTheCarsSetsShowsNone) {
    // Four sets have indices 0 to 3, so 7 matches none. The body kinds have nothing stored and
    // still show entry 0.
    Prefs().SetInt("0WheelSelected", 7);
    auto* loader = Engine::createObject("Car")->AddComponent<TuningLoader>();
    fill(*loader, 2, 4);
    frame();
    EXPECT_EQ(shown(loader->WheelFL), "");
    EXPECT_EQ(shown(loader->Hoods), "0");
}

TEST_F(TuningLoaderTest, RandomTuningShowsOneDrawnPartOfEachKind) {
    std::vector<int> wheelDraws;
    for (int car = 0; car < 12; ++car) {
        auto* t = Engine::createObject("Traffic")->AddComponent<RandomTuning>();
        fill(*t, 3, 4);
        frame();
        // Listed in the order of all(), with the one wheel draw repeated for the four wheel lists,
        // so that a car with mixed wheels fails.
        const int picks[] = {t->FrontBumperSelected, t->RearBumperSelected, t->SideSkirtSelected,
                             t->HoodSelected,        t->RoofSelected,       t->spoilers.empty() ? 0 : t->SpoilerSelected,
                             t->WheelSelected,       t->WheelSelected,      t->WheelSelected,
                             t->WheelSelected};
        const auto kinds = all(*t);
        for (size_t k = 0; k < kinds.size(); ++k)
            EXPECT_EQ(shown(*kinds[k]), std::to_string(picks[k])) << "kind " << k;
        wheelDraws.push_back(t->WheelSelected);
    }
    // unique() only drops neighbouring repeats, hence the sort. Draws of 2, 0, 2, 1 become 0, 1,
    // 2, 2 and count as three different sets.
    std::sort(wheelDraws.begin(), wheelDraws.end());
    EXPECT_GT(std::unique(wheelDraws.begin(), wheelDraws.end()) - wheelDraws.begin(), 1)
        << "the cars do not all draw the same set";
}

}  // namespace
