// The paint shop as the open world ships it: each of its buttons, sliders and the plate field
// reaches the paint controller's operation, and the controller's per-car materials are the
// ones on the player cars, car by car in vehicle-index order, none shared between two cars.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "garage/change_color.h"
#include "garage/garage_events.h"
#include "garage/modification_manager.h"
#include "garage/upgrade_shops.h"
#include "platform/core/assets.h"
#include "platform/core/random.h"
#include "platform/core/scene_file.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/projector.h"
#include "platform/render/renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/runtime.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"
#include "tests/ads/ad_service_fixture.h"
#include "world/gameplay_manager.h"

namespace gearloft {
namespace {
using namespace eng;

// Boots the real content from the main menu into Gameplay for each test and hands it three raw
// pointers into that scene. The fixture owns none of them, so they are good only while Gameplay
// stays loaded.
class GaragePaintSceneTest : public testing::AdServiceTest {
protected:
    // Order matters here: the old content root is read before it is replaced, and stored values,
    // the random seed and the scene registry are all settled before the first frame runs, so no
    // scene wakes on what an earlier test left.
    void SetUp() override {
        AdServiceTest::SetUp();
        Runtime::installHooks();
        Physics::resetSettings();
        Input::reset();
        oldRoot_ = Assets::root();
        Assets::setRoot(Runtime::defaultContentDir());
        Prefs().DeleteAll();
        Prefs().SetInt("FirstEntry", 1);
        Random::InitState(7);
        SceneManager::clearRegistry();
        registerSceneFolder(Runtime::defaultContentDir() + "/scenes");
        makeAdService();
        // Runs at most 2000 frames of 1/60 s, about 33 seconds of game time, and stops as soon as
        // the menu is active. If it never comes, the assert below fails instead of the loop
        // hanging.
        for (int i = 0; i < 2000 && SceneManager::GetActiveScene().name != "MainMenu"; ++i) frame();
        ASSERT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
        SceneManager::LoadScene("Gameplay");
        frame();
        frame();
        ASSERT_EQ(SceneManager::GetActiveScene().name, "Gameplay");
        for (GameObject* root : Engine::activeScene()->GetRootGameObjects())
            if (root->name == "GarageUI") ui = root;  // hidden until a car is in the bay
        // A fatal failure in SetUp makes gtest skip the test body while TearDown still runs, so
        // the tests may use ui, manager and paint without checking them again.
        ASSERT_TRUE(ui);
        manager = ui->GetComponent<Gearloft_Manager>();
        paint = ui->transform()->Find("Paint")->gameObject()->GetComponent<ChangeColor>();
        ASSERT_TRUE(manager && paint);
    }
    // Wipes the store because the swatch taps save colours in it. The content root goes back last,
    // so the base teardown still runs against the root the scene was loaded from.
    void TearDown() override {
        Prefs().DeleteAll();
        Random::reset();
        AdServiceTest::TearDown();
        Input::reset();
        Physics::resetSettings();
        Assets::setRoot(oldRoot_);
    }
    // A fixed step, independent of the wall clock, keeps runs repeatable on slow and fast
    // machines.
    static void frame() { Engine::frame(1.0 / 60.0); }

    GameObject* at(const std::string& path) const {
        // The path is relative to GarageUI. A miss is recorded as a non-fatal failure, since a
        // function that returns a value can't use ASSERT, and the null result lets a caller add
        // its own message.
        Transform* t = ui->transform()->Find(path);
        if (!t) ADD_FAILURE() << "no GarageUI/" << path;
        return t ? t->gameObject() : nullptr;
    }
    // "Type.method" of every call the event makes, with the fixed argument of each.
    static std::vector<std::pair<std::string, Arg>> calls(const EventBase& e) {
        // Keeps the event's order, so comparing the whole vector checks number, order and
        // arguments at once. An entry without a target or method is dropped and therefore shows up
        // as a missing call.
        std::vector<std::pair<std::string, Arg>> out;
        for (const PersistentCall& c : e.persistent)
            if (c.target && c.method)
                out.emplace_back(c.target->type()->name + "." + c.method->name, c.arg);
        return out;
    }
    static Material* materialOf(GameObject* go) {
        // Only the first material slot counts. A null object, a missing renderer and an empty slot
        // list all give null; the pointer is for comparing identity and is not owned.
        auto* r = go ? go->GetComponent<Renderer>() : nullptr;
        return r && !r->sharedMaterials.empty() ? r->sharedMaterials[0].get() : nullptr;
    }

    GameObject* ui = nullptr;
    Gearloft_Manager* manager = nullptr;
    ChangeColor* paint = nullptr;
    std::string oldRoot_;
};

TEST_F(GaragePaintSceneTest, EveryPaintShopControlReachesItsOperation) {
    // The manager must hold the very controller found under Paint, or the pointer checks below
    // would be testing a different object from the one the shop uses.
    EXPECT_EQ(manager->changeColor.get(), paint);
    const std::string cc = "ChangeColor.";
    struct Wired {
        std::string path, call;
        Arg arg;
    };
    // The part numbers are body 0, glass 1 and wheels 2, which is not the order of the rows. An
    // empty {} stands for a call without a fixed argument.
    const std::vector<Wired> buttons = {
        {"PaintShop/BodyTab", cc + "SetPaintPart", 0},
        {"PaintShop/WheelTab", cc + "SetPaintPart", 2},
        {"PaintShop/GlassTab", cc + "SetPaintPart", 1},
        {"PaintShop/Details/Plate Previous", cc + "PlatePrevious", {}},
        {"PaintShop/Details/Plate Next", cc + "PlateNext", {}},
        {"PaintShop/Details/Decal Previous", cc + "decalPrevious", {}},
        {"PaintShop/Details/Decal Next", cc + "decalNext", {}},
        {"PaintShop/Details/Wash", cc + "ChangeRustTexture", {}},
        {"PaintShop/Details/Save", cc + "ConfirmColor", {}},
    };
    for (const Wired& w : buttons) {
        GameObject* go = at(w.path);
        auto* b = go ? go->GetComponent<Button>() : nullptr;
        ASSERT_TRUE(b) << w.path;
        auto got = calls(b->onClick);
        // Counts instead of comparing the whole list, so a button may make other calls too. The
        // named one must appear exactly once: a lost wire gives 0, a doubled one gives 2.
        EXPECT_EQ(std::count(got.begin(), got.end(), std::pair{w.call, w.arg}), 1)
            << w.path << " -> " << w.call;
        // The text from calls() holds only the type name, so a wire to a second ChangeColor would
        // look the same; comparing the target pointer tells them apart.
        for (const PersistentCall& c : b->onClick.persistent) {
            if (c.method && c.target->type()->name == "ChangeColor") {
                EXPECT_EQ(c.target.get(), paint) << w.path;
            }
        }
    }
    const std::vector<std::pair<std::string, std::string>> sliders = {
        {"Glass Opacity", "SetGlassA"}, {"Neon Red", "SetNeonR"}, {"Neon Green", "SetNeonG"},
        {"Neon Blue", "SetNeonB"},      {"Neon Pulse", "SetNeonPulseSpeed"},
        {"Gloss", "SetGlossiness"},     {"Metal", "SetMetallic"}};
    for (auto& [name, op] : sliders) {
        auto* s = at("PaintShop/Details/" + name)->GetComponent<Slider>();
        ASSERT_TRUE(s) << name;
        // Unlike the buttons, a slider must make this one call and nothing else.
        EXPECT_EQ(calls(s->onValueChanged), (std::vector<std::pair<std::string, Arg>>{{cc + op, {}}}))
            << name;
    }
    auto* field = at("PaintShop/Details/Plate Text")->GetComponent<InputField>();
    ASSERT_TRUE(field);
    EXPECT_EQ(calls(field->onEndEdit), (std::vector<std::pair<std::string, Arg>>{{cc + "PlateText", {}}}));

    // Showing the garage starts the controller on the car in the bay.
    auto* onEnable = ui->GetComponent<Gearloft_OnEnableHandler>();
    ASSERT_TRUE(onEnable);
    // Whole-list equality also fixes the order: OnStart has to come before StartUpdate.
    EXPECT_EQ(calls(onEnable->OnEnableEvent),
              (std::vector<std::pair<std::string, Arg>>{{cc + "OnStart", {}}, {cc + "StartUpdate", {}}}));

    // Each swatch paints with its own colour: a tap in the shop reaches the car and the store.
    Transform* picker = at("PaintShop/Picker")->transform();
    ASSERT_GE(picker->childCount(), 6);
    ui->SetActive(true);
    // Car 3 is used throughout: here, in SetCarSelected, as the index into colorMat and as the
    // prefix of the stored keys. Changing one means changing them all.
    manager->SelectedCar = 3;
    manager->OpenPaintShop();
    manager->BodyPaintSelect();
    frame();
    paint->SetCarSelected(3);
    // Holds red, green and blue without alpha. Equal colours collapse into one entry, so two
    // swatches alike leave the set smaller than the child count.
    std::set<std::vector<float>> colours;
    for (int i = 0; i < picker->childCount(); ++i) {
        GameObject* swatch = picker->GetChild(i)->gameObject();
        SCOPED_TRACE(swatch->name);
        const Color c = swatch->GetComponent<Image>()->color;
        colours.insert({c.r, c.g, c.b});
        ASSERT_TRUE(swatch->GetComponent<Button>()->Click());
        // The swatch gives only its three channels; the material's alpha is expected to be 255
        // whatever alpha the swatch image has.
        EXPECT_EQ(paint->colorMat.at(3)->color(), (Color{c.r, c.g, c.b, 255}));
        // The default of -1 comes back when the key was not written, so an unsaved colour can't
        // pass for a channel of 0.
        EXPECT_FLOAT_EQ(Prefs().GetFloat("3RedMat", -1), c.r);
        EXPECT_FLOAT_EQ(Prefs().GetFloat("3BlueMat", -1), c.b);
    }
    EXPECT_EQ(colours.size(), size_t(picker->childCount())) << "two swatches of one colour";
}

TEST_F(GaragePaintSceneTest, PerCarMaterialsAreTheCarsOwnInVehicleIndexOrder) {
    const auto& cars = manager->driveCars;
    ASSERT_EQ(cars.size(), 16u);
    // One index i has to mean the same car in driveCars and in each controller list, hence equal
    // lengths before the element checks.
    for (const auto* list : {&paint->Mat, &paint->colorMat, &paint->GMat, &paint->w1Mat, &paint->Nmat})
        EXPECT_EQ(list->size(), cars.size());
    ASSERT_EQ(paint->PlateTexts.size(), cars.size());
    // Declared outside the loop and fed from four lists, so it catches sharing between cars as
    // well as between parts of one car: 16 cars with 4 materials each must give 64 distinct
    // pointers.
    std::set<const Material*> seen;
    for (size_t i = 0; i < cars.size() && i < paint->Nmat.size(); ++i) {
        Transform* car = cars[i]->transform();
        SCOPED_TRACE(car->gameObject()->name);
        EXPECT_EQ(paint->Mat[i].get(), materialOf(car->Find("Body")->gameObject()));
        EXPECT_EQ(paint->colorMat[i].get(), paint->Mat[i].get());
        EXPECT_EQ(paint->GMat[i].get(), materialOf(car->Find("Cabin")->gameObject()));
        // The controller keeps one rim material per car, so all four wheels must use that same
        // one; a wheel with its own copy would miss a repaint.
        for (const char* wheel : {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"})
            EXPECT_EQ(paint->w1Mat[i].get(),
                      materialOf(car->Find(std::string(wheel) + "/Model/Rim 0")->gameObject()))
                << wheel;
        // Each car's own plate label, and its street neon on the glow the shop tints.
        EXPECT_EQ(paint->PlateTexts[i].get(), car->Find("Plate")->GetComponent<TextMesh>());
        // The glow is drawn by a Projector, so its material is read directly and not through
        // materialOf, which looks for a Renderer.
        auto* glow = car->Find("Neon")->GetComponent<Projector>();
        ASSERT_TRUE(glow);
        EXPECT_EQ(paint->Nmat[i], glow->material);
        // Mat is left out because it was just matched to colorMat, and inserting the same pointer
        // twice would read as sharing. The null check comes first, as the failure message
        // dereferences the material.
        for (const auto* list : {&paint->colorMat, &paint->GMat, &paint->w1Mat, &paint->Nmat}) {
            ASSERT_TRUE((*list)[i]);
            EXPECT_TRUE(seen.insert((*list)[i].get()).second)
                << (*list)[i]->name << " is shared with another car";
        }
    }
}

// One sticker shop item per stock livery and one plate button per design, each reaching the
// paint controller with its own index; a livery's lock asks for the ad for that livery.
TEST_F(GaragePaintSceneTest, EveryLiveryAndPlateDesignHasItsButton) {
    using Calls = std::vector<std::pair<std::string, Arg>>;
    auto* shop = at("StickerShop")->GetComponent<StickerShopConfig>();
    ASSERT_TRUE(shop);
    Transform* liveries = at("StickerShop/Liveries")->transform();
    // With this and the next assert, the shop's list, the children and Livery have one length, so
    // i is valid in all three.
    ASSERT_EQ(shop->sticker.size(), paint->Livery.size());
    ASSERT_EQ(size_t(liveries->childCount()), paint->Livery.size());
    for (int i = 0; i < liveries->childCount(); ++i) {
        SCOPED_TRACE("livery " + std::to_string(i));
        Button* item = shop->sticker[size_t(i)].get();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->gameObject(), liveries->GetChild(i)->gameObject()) << "in list order";
        // Item 2, for example, must call SetLivery with 2, and its lock BuyStickers with 2. An
        // item copied without changing its argument fails here.
        EXPECT_EQ(calls(item->onClick), (Calls{{"ChangeColor.SetLivery", i}}));
        EXPECT_EQ(item->onClick.persistent.at(0).target.get(), paint);
        // The lock is found by position, as the item's first child, so a child placed before it
        // breaks this lookup.
        auto* lock = item->transform()->GetChild(0)->gameObject()->GetComponent<Button>();
        ASSERT_TRUE(lock);
        EXPECT_EQ(calls(lock->onClick), (Calls{{"StickerShopConfig.BuyStickers", i}}));
    }
    EXPECT_EQ(calls(at("StickerShop/Back")->GetComponent<Button>()->onClick),
              (Calls{{"Gearloft_Manager.OpenPaintShop", {}}, {"Gearloft_Manager.MoveCamPivot", 0}}));

    // Reached through the manager's own field and then matched to the scene path, which proves
    // that field points at the plate tab.
    Transform* plates = manager->gamePlayUi.plateSelection->transform();
    ASSERT_EQ(plates->gameObject(), at("UpgradeShop/Plates"));
    ASSERT_EQ(size_t(plates->childCount()), paint->Plates.size());
    for (int i = 0; i < plates->childCount(); ++i) {
        SCOPED_TRACE("plate " + std::to_string(i));
        auto* b = plates->GetChild(i)->gameObject()->GetComponent<Button>();
        ASSERT_TRUE(b);
        // Kept at once: the plate tab has no save of its own.
        EXPECT_EQ(calls(b->onClick), (Calls{{"ChangeColor.PlateSet", i}, {"ChangeColor.ConfirmColor", {}}}));
        // PlateSet comes before ConfirmColor in the list above, so the save follows the new
        // choice. Both calls must also go to the same controller, or one would set the plate and
        // another would save.
        for (const PersistentCall& c : b->onClick.persistent) EXPECT_EQ(c.target.get(), paint);
    }
}

}  // namespace
}  // namespace gearloft
