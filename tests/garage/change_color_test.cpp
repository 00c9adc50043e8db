/*
 * Checks how ChangeColor moves a car's look between the preference store, its own fields and the
 * per-car materials. A test seeds the store first, builds the garage or menu, makes the controller
 * and runs a frame so that the stored look is applied; then it calls setters and reads back
 * materials, fields and keys. Engine::reset() drops the scene but keeps the store, which is how a
 * restart is played out, so loops that want a fresh case also call DeleteAll().
 */
#include "garage/change_color.h"

#include <variant>

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/render/particle_system.h"
#include "platform/runtime.h"
#include "platform/core/time.h"
#include "platform/ui/widgets.h"
#include "shell/main_menu.h"
#include "shell/progress_keys.h"
#include "tests/garage/paint_fixture.h"

using namespace eng;
using namespace gearloft;
using gearloft::testing::PaintTest;

namespace {

class ChangeColorTest : public PaintTest {
protected:
    static Image* swatch(Color c) {
        auto* img = Engine::createObject("Swatch")->AddComponent<Image>();
        img->color = c;
        return img;
    }
    // Channels are compared with a tolerance because stored floats need not match to the last bit.
    // At alpha 255 neighbouring floats are about 1.5e-5 apart, so there 1e-5 amounts to an exact
    // match.
    static void expectColor(Color got, Color want) {
        EXPECT_NEAR(got.r, want.r, 1e-5f);
        EXPECT_NEAR(got.g, want.g, 1e-5f);
        EXPECT_NEAR(got.b, want.b, 1e-5f);
        EXPECT_NEAR(got.a, want.a, 1e-5f);
    }
};

TEST_F(ChangeColorTest, ACarWithNothingStoredShowsTheDefaults) {
    makeGarage();
    ChangeColor* c = makePaint();
    frame();
    // Body alpha is 255, not 1, although the colour channels run from 0 to 1. A swatch's own alpha
    // does not replace it, as the restart test below shows.
    EXPECT_EQ(colorOf(c->colorMat, 0), Color(kDefaultPaint.r, kDefaultPaint.g, kDefaultPaint.b, 255));
    EXPECT_FLOAT_EQ(c->colorMat[0]->GetFloat("_Glossiness"), 1);
    EXPECT_FLOAT_EQ(c->colorMat[0]->GetFloat("_Metallic"), 0.3f) << "not the field's 0.1";
    EXPECT_EQ(colorOf(c->GMat, 0), Color(0, 0, 0, 0)) << "black glass in the garage";
    EXPECT_EQ(colorOf(c->w1Mat, 0), kDefaultWheels);
    EXPECT_EQ(c->PlateMaterial->mainTexture(), c->Plates[0]);
    EXPECT_EQ(c->PlateTexts[0]->text, "ZPX");
    EXPECT_EQ(c->GMat[0]->GetTexture("_DecalsLayer"), c->CompleteAlpha);
    EXPECT_EQ(c->Mat[0]->mainTexture(), c->Livery[0]);
    EXPECT_FLOAT_EQ(c->NeonPulseSpeed, 0);
    EXPECT_FALSE(c->IsPulseAnimation);
    // Rust stays on every car until it is washed off.
    for (int p = 0; p < kCars; ++p) EXPECT_EQ(c->colorMat[size_t(p)]->GetTexture("_DetailAlbedoMap"), c->RustTexture);
}

// Opening the garage on one car leaves every other car in its own stored paint (a car never
// painted in the paint the scene gave it), rather than painting the whole row like the car in
// the bay.
TEST_F(ChangeColorTest, StartingLeavesEveryOtherCarInItsOwnPaint) {
    // Car 1 is in the bay. Car 0 has body keys but no glass key, car 1 has one key for each, and
    // car 2 has none.
    Prefs().SetInt(Keys::SelectedGun, 1);
    Prefs().SetFloat("0RedMat", 0.1f);
    Prefs().SetFloat("0GlossMat", 0.5f);
    Prefs().SetFloat("0MetalMat", 0.9f);
    Prefs().SetFloat("1RedMat", 0.6f);
    Prefs().SetFloat("1GlassR", 0.7f);
    makeGarage();
    ChangeColor* c = makePaint();
    // Set before the first frame, so a start that wrote default glass to an unpainted car would
    // replace this grey.
    c->GMat[2]->SetColor("_Color", {0.2f, 0.2f, 0.2f, 0.5f});
    frame();
    // Missing channels fall back one at a time: red is the stored 0.1, while green and blue come
    // from kDefaultPaint.
    expectColor(colorOf(c->colorMat, 0), {0.1f, kDefaultPaint.g, kDefaultPaint.b, 255});
    EXPECT_FLOAT_EQ(c->colorMat[0]->GetFloat("_Glossiness"), 0.5f);
    EXPECT_FLOAT_EQ(c->colorMat[0]->GetFloat("_Metallic"), 0.9f);
    expectColor(colorOf(c->colorMat, 1), {0.6f, kDefaultPaint.g, kDefaultPaint.b, 255});
    // HasColor() being false shows that the material was never written, which comparing it with a
    // default colour could not tell.
    EXPECT_FALSE(c->colorMat[2]->HasColor("_Color"));
    EXPECT_FALSE(c->colorMat[2]->HasFloat("_Metallic"));
    // Only red glass is stored for car 1, so green and blue are the garage's default 0 and alpha
    // is what the controller holds in gA.
    expectColor(colorOf(c->GMat, 1), {0.7f, 0, 0, c->gA});
    expectColor(colorOf(c->GMat, 2), {0.2f, 0.2f, 0.2f, 0.5f});
    EXPECT_FALSE(c->GMat[0]->HasColor("_Color"));
    EXPECT_FLOAT_EQ(c->R, 0.6f) << "the controller holds the car in the bay";
}

TEST_F(ChangeColorTest, InTheMenuTheGlassDefaultsToTheScenesGlass) {
    // No garage is made here: with the menu manager in the scene the glass gets other defaults
    // than the garage's black.
    Engine::createObject("Menu")->AddComponent<VL_MainMenuManager>();
    ChangeColor* c = makePaint();
    c->CarSelected = 1;
    frame();
    EXPECT_EQ(colorOf(c->GMat, 1), Color(kDefaultGlass.r, kDefaultGlass.g, kDefaultGlass.b, 0));
    EXPECT_EQ(colorOf(c->w1Mat, 1), kDefaultWheels);
    EXPECT_EQ(c->PlateTexts[1]->text, "ZPX");
    EXPECT_FALSE(c->Nmat[1]->HasColor("_Color")) << "no neon in the menu";
}

// Every key a save writes, for a one-digit and a two-digit car, and all of it back after a
// restart on a new controller.
TEST_F(ChangeColorTest, WhatTheCarIsGivenIsStoredUnderItsKeysAndComesBackAfterARestart) {
    for (int car : {1, 12}) {
        SCOPED_TRACE(car);
        Engine::reset();
        Prefs().DeleteAll();
        Prefs().SetInt(Keys::SelectedGun, car);
        makeGarage(20);
        ChangeColor* c = makePaint();
        // Car 12 needs the per-car lists grown up to its index before the first frame uses them,
        // the plate texts along with the materials.
        for (int i = kCars; i <= car; ++i) {
            for (auto* list : {&c->Mat, &c->colorMat, &c->GMat, &c->w1Mat, &c->Nmat})
                list->push_back(Material::Create(name("extra", i) + std::to_string(list->size())));
            c->PlateTexts.push_back(Engine::createObject("P")->AddComponent<TextMesh>());
        }
        frame();
        ASSERT_EQ(c->CarSelected, car);
        // The paint part decides where the next swatch goes: part 0 ends up in the RedMat,
        // GreenMat and BlueMat keys, part 1 in GlassR, GlassG and GlassB. Glass alpha comes from
        // SetGlassA(), not from the swatch.
        c->SetPaintPart(0);
        c->SetColor(swatch({0.1f, 0.2f, 0.3f, 1}));
        c->SetPaintPart(1);
        c->SetColor(swatch({0.4f, 0.5f, 0.6f, 1}));
        c->SetGlassA(0.7f);
        c->SetGlossiness(0.35f);
        c->SetMetallic(0.9f);
        c->SetWheelR(0.11f);
        c->SetWheelG(0.12f);
        c->SetWheelB(0.13f);
        c->SetNeonR(0.9f);
        c->SetNeonG(0.8f);
        c->SetNeonB(0.7f);
        c->SetNeonPulseSpeed(2);
        c->PlateSet(2);
        c->PlateText("GEAR 1");
        c->decalNext();
        c->SetLivery(2);
        c->ConfirmColor();

        // The car number comes first in the paint and livery keys and last in the plate and decal
        // keys: car 12 gives 12RedMat and 12Livery, but Plate12 and WindShield_Decal12.
        const std::string n = std::to_string(car);
        struct FloatKey {
            std::string key;
            float v;
        };
        // The -1 fallback is a value no setter was given, so a key that was never written fails
        // instead of passing as a default.
        for (const FloatKey& k : std::initializer_list<FloatKey>{
                 {n + "RedMat", 0.1f}, {n + "GreenMat", 0.2f}, {n + "BlueMat", 0.3f},
                 {n + "GlossMat", 0.35f}, {n + "MetalMat", 0.9f}, {n + "GlassR", 0.4f},
                 {n + "GlassG", 0.5f}, {n + "GlassB", 0.6f}, {n + "GlassA", 0.7f},
                 {n + "wheel1R", 0.11f}, {n + "wheel1G", 0.12f}, {n + "wheel1B", 0.13f},
                 {n + "neonR", 0.9f}, {n + "neonG", 0.8f}, {n + "neonB", 0.7f},
                 {n + "PulseSpeed", 2}})
            EXPECT_FLOAT_EQ(Prefs().GetFloat(k.key, -1), k.v) << k.key;
        EXPECT_EQ(Prefs().GetInt(n + "Livery", -1), 2);
        EXPECT_EQ(Prefs().GetInt("Plate" + n, -1), 2);
        EXPECT_EQ(Prefs().GetString("Plate_Text" + n, "?"), "GEAR 1");
        EXPECT_EQ(Prefs().GetInt("WindShield_Decal" + n, -1), 1);

        // A new run: the scene's materials as they were, the car's look from the store.
        Engine::reset();
        makeGarage(20);
        ChangeColor* again = makePaint();
        for (int i = kCars; i <= car; ++i) {
            for (auto* list : {&again->Mat, &again->colorMat, &again->GMat, &again->w1Mat,
                               &again->Nmat})
                list->push_back(Material::Create(name("again", i) + std::to_string(list->size())));
            again->PlateTexts.push_back(Engine::createObject("P")->AddComponent<TextMesh>());
        }
        frame();
        const auto at = size_t(car);
        expectColor(again->colorMat[at]->GetColor("_Color"), {0.1f, 0.2f, 0.3f, 255});
        EXPECT_FLOAT_EQ(again->colorMat[at]->GetFloat("_Glossiness"), 0.35f);
        EXPECT_FLOAT_EQ(again->colorMat[at]->GetFloat("_Metallic"), 0.9f);
        expectColor(again->GMat[at]->GetColor("_Color"), {0.4f, 0.5f, 0.6f, 0.7f});
        expectColor(again->w1Mat[at]->GetColor("_Color"), {0.11f, 0.12f, 0.13f, 1});
        EXPECT_FLOAT_EQ(again->NeonPulseSpeed, 2);
        // The flag has no key among those checked above; loading a speed of 2 turns it on.
        EXPECT_TRUE(again->IsPulseAnimation);
        EXPECT_EQ(again->PlateMaterial->mainTexture(), again->Plates[2]);
        EXPECT_EQ(again->PlateTexts[at]->text, "GEAR 1");
        EXPECT_EQ(again->GMat[at]->GetTexture("_DecalsLayer"), again->Decals[1]);
        EXPECT_EQ(again->Mat[at]->mainTexture(), again->Livery[2]);
    }
}

TEST_F(ChangeColorTest, ASaveKeepsTheLoadedCarsPlateText) {
    Prefs().SetString("Plate_Text1", "ABC");
    makeGarage();
    ChangeColor* c = makePaint();
    frame();
    c->PlateText("MINE0");  // typed on car 0, not saved
    // Switching car loads car 1's text over the typed one. Without that, the save below would
    // write MINE0 under car 1's key, because a save writes the whole look and not just the tapped
    // colour.
    c->SetCarSelected(1);
    EXPECT_EQ(c->PlateTexts[1]->text, "ABC");
    c->SetColor(swatch({1, 0, 0, 1}));  // a colour tap saves everything
    EXPECT_EQ(Prefs().GetString("Plate_Text1", "?"), "ABC");
    EXPECT_FALSE(Prefs().GetString("Plate_Text0", "") == "MINE0") << "unsaved changes dropped";
}

// The gloss and metal sliders show on the car at once, as the tint does, and are kept only by
// a save: switching car first drops them.
TEST_F(ChangeColorTest, GlossAndMetalShowAtOnceAndAreKeptOnlyBySaving) {
    makeGarage();
    ChangeColor* c = makePaint();
    frame();
    c->SetGlossiness(0.2f);
    c->SetMetallic(0.75f);
    EXPECT_FLOAT_EQ(c->colorMat[0]->GetFloat("_Glossiness"), 0.2f);
    EXPECT_FLOAT_EQ(c->colorMat[0]->GetFloat("_Metallic"), 0.75f);
    EXPECT_FALSE(Prefs().HasKey("0GlossMat"));
    // Leaving and coming back reloads car 0 from the store, which has neither key, so gloss
    // returns to 1 and metal to 0.3.
    c->SetCarSelected(1);
    c->SetCarSelected(0);
    EXPECT_FLOAT_EQ(c->Glossiness, 1) << "unsaved gloss dropped";
    EXPECT_FLOAT_EQ(c->colorMat[0]->GetFloat("_Metallic"), 0.3f);
    c->SetMetallic(0.6f);
    c->ConfirmColor();
    EXPECT_FLOAT_EQ(Prefs().GetFloat("0MetalMat", -1), 0.6f);
    EXPECT_FLOAT_EQ(Prefs().GetFloat("0GlossMat", -1), 1);
}

TEST_F(ChangeColorTest, ABikeInTheGarageSavesNoNeonOrDecal) {
    makeGarage(kCars, /*car=*/false);
    ChangeColor* c = makePaint();
    frame();
    // The setters are still called on a bike; it is the save that must leave the neon, pulse and
    // decal keys unwritten, so the reads below return their -1 fallback.
    c->SetNeonR(1);
    c->SetNeonPulseSpeed(3);
    c->ConfirmColor();
    EXPECT_FLOAT_EQ(Prefs().GetFloat("0neonR", -1), -1);
    EXPECT_FLOAT_EQ(Prefs().GetFloat("0PulseSpeed", -1), -1);
    EXPECT_EQ(Prefs().GetInt("WindShield_Decal0", -1), -1);
    EXPECT_FALSE(c->GMat[0]->HasColor("_Color")) << "glass is not handled for a bike";
}

TEST_F(ChangeColorTest, PlatesAndDecalsWrapAtBothEnds) {
    makeGarage();
    ChangeColor* c = makePaint();
    frame();
    struct Step {
        void (ChangeColor::*op)();
        int from, to;
    };
    // With three plates, 2 steps on to 0 and 0 steps back to 2. The last row is a plain step that
    // leaves PlateIndex at 1, the value the empty-list check at the end expects to find unchanged.
    for (const Step& s : {Step{&ChangeColor::PlateNext, 2, 0}, Step{&ChangeColor::PlatePrevious, 0, 2},
                          Step{&ChangeColor::PlateNext, 0, 1}}) {
        c->PlateIndex = s.from;
        (c->*s.op)();
        EXPECT_EQ(c->PlateIndex, s.to);
        EXPECT_EQ(c->PlateMaterial->mainTexture(), c->Plates[size_t(s.to)]);
    }
    for (const Step& s : {Step{&ChangeColor::decalNext, 2, 0}, Step{&ChangeColor::decalPrevious, 0, 2}}) {
        c->DecalsIndex = s.from;
        (c->*s.op)();
        EXPECT_EQ(c->DecalsIndex, s.to);
        // Stepping onto entry 0 shows it; only a stored 0 means no decal.
        EXPECT_EQ(c->GMat[0]->GetTexture("_DecalsLayer"), c->Decals[size_t(s.to)]);
    }
    c->Plates.clear();
    c->PlateNext();  // no plates: nothing to step through
    EXPECT_EQ(c->PlateIndex, 1);
}

TEST_F(ChangeColorTest, SectionsAlternateWithTheirCaption) {
    makeGarage();
    ChangeColor* c = makePaint();
    c->SectionText = Engine::createObject("Caption")->AddComponent<Text>();
    frame();
    // Section flips between 1 and 2 rather than counting up, and the caption changes in the same
    // call, with no frame run in between.
    c->NextSection();
    EXPECT_EQ(c->Section, 2);
    EXPECT_EQ(c->SectionText->text, "Details");
    c->NextSection();
    EXPECT_EQ(c->Section, 1);
    EXPECT_EQ(c->SectionText->text, "Body");
}

TEST_F(ChangeColorTest, APaintedLiveryIsLeftToThePainter) {
    struct Case {
        int stored;
        bool applied;
    };
    // The cases sit on both sides of the painter's range: 99 and 116 keep the texture already on
    // the body, while 98 and 117 are ordinary indices into the livery list.
    for (const Case& k : {Case{98, true}, Case{99, false}, Case{116, false}, Case{117, true}}) {
        SCOPED_TRACE(k.stored);
        Engine::reset();
        Prefs().DeleteAll();
        Prefs().SetInt("0Livery", k.stored);
        makeGarage();
        // With 118 liveries index 117 is valid, so a skipped livery is due to its number and not
        // to a short list.
        ChangeColor* c = makePaint(118);
        auto painted = tex("painted");
        c->Mat[0]->setMainTexture(painted);
        frame();
        EXPECT_EQ(c->Mat[0]->mainTexture(), k.applied ? c->Livery[size_t(k.stored)] : painted);
        // The second path, loadBody(), works from SelectedLivery. The marker texture goes back on
        // first, or the start-up result could hide a coroutine that did nothing.
        c->SelectedLivery = k.stored;
        c->Mat[0]->setMainTexture(painted);
        c->StartCoroutine(c->loadBody(0));
        EXPECT_EQ(c->Mat[0]->mainTexture(), k.applied ? c->Livery[size_t(k.stored)] : painted);
    }
}

TEST_F(ChangeColorTest, StoredIndicesTheSceneLacksChangeNothingAndSaySo) {
    Prefs().SetInt("Plate0", 9);
    Prefs().SetInt("0Livery", 40);
    Prefs().SetInt("WindShield_Decal0", 5);
    makeGarage();
    ChangeColor* c = makePaint();
    auto before = c->PlateMaterial->mainTexture();
    frame();
    EXPECT_EQ(c->PlateMaterial->mainTexture(), before);
    EXPECT_TRUE(Logger::contains("Paint: no plate 9"));
    EXPECT_TRUE(Logger::contains("Paint: no livery 40"));
    EXPECT_TRUE(Logger::contains("Paint: no decal 5"));
    c->SetCarSelected(7);  // a car the arrays do not reach
    EXPECT_TRUE(Logger::contains("Paint: no paint material 7"));
    // Two more applies with the same missing material must not add to the log, or it would fill up
    // with repeats.
    c->UpdateUI();
    c->UpdateUI();
    int said = 0;
    for (const auto& line : Logger::captured()) said += line.text == "Paint: no paint material 7";
    EXPECT_EQ(said, 1) << "once, not at every apply";
    c->SetLivery(3);
    EXPECT_EQ(Prefs().GetInt("7Livery", -1), -1) << "a livery the list lacks is not stored";
    c->PlateSet(5);
    EXPECT_EQ(c->PlateIndex, 0) << "nor a plate";
}

TEST_F(ChangeColorTest, WashingTheRustOffUnlocksTheNextCar) {
    struct Case {
        int driveCars, car;
        bool unlocks;
    };
    // The unlock depends on the washed car itself being one of the drive cars. With 3 of them,
    // washing car 2 sets the key for car 3 although there is no car 3 to show; with 2, car 2 is
    // outside the row and car 3 stays locked.
    for (const Case& k : {Case{3, 2, true}, Case{2, 2, false}, Case{3, 0, true}}) {
        SCOPED_TRACE(k.driveCars * 10 + k.car);
        Engine::reset();
        Prefs().DeleteAll();
        Prefs().SetInt(Keys::SelectedGun, k.car);
        Gearloft_Manager* garage = makeGarage(k.driveCars);
        ChangeColor* c = makePaint();
        frame();
        // The house hid the next car while it was not the player's.
        GameObject* next = size_t(k.car + 1) < garage->driveCars.size()
                               ? garage->driveCars[size_t(k.car + 1)].get()
                               : nullptr;
        if (next) next->SetActive(false);
        c->ChangeRustTexture();
        if (next) {
            EXPECT_TRUE(next->activeSelf()) << "the earned car is on show at once";
        }
        EXPECT_EQ(c->colorMat[size_t(k.car)]->GetTexture("_DetailAlbedoMap"), nullptr);
        EXPECT_EQ(Prefs().GetInt(Keys::RustTexture(k.car)), 1);
        EXPECT_EQ(Prefs().GetInt(Keys::CurrentGun(k.car + 1)), k.unlocks ? 1 : 0);
    }
    // The next start leaves the washed car clean and the others rusty.
    Engine::reset();
    // The store is kept from the last case, in which car 0 was washed, so its rust key is still 1.
    makeGarage();
    ChangeColor* c = makePaint();
    frame();
    EXPECT_EQ(c->colorMat[0]->GetTexture("_DetailAlbedoMap"), nullptr);
    EXPECT_EQ(c->colorMat[1]->GetTexture("_DetailAlbedoMap"), c->RustTexture);
}

TEST_F(ChangeColorTest, TheNeonPulsesDarkAndBackOnceASecondAtSpeedTwo) {
    makeGarage();
    ChangeColor* c = makePaint();
    frame();
    c->SetNeonR(1);
    c->SetNeonPulseSpeed(2);
    ASSERT_TRUE(c->IsPulseAnimation);
    auto red = [&] { return colorOf(c->Nmat, 0).r; };
    // Speed 2 fades out in half a second and back in the next half, so this run ends at the
    // darkest point and the next at the brightest.
    Engine::runFor(0.5);
    EXPECT_LT(red(), 0.05f) << "dark half way";
    Engine::runFor(0.5);
    EXPECT_GT(red(), 0.95f) << "full again after a second";
    c->SetNeonPulseSpeed(0);
    EXPECT_FALSE(c->IsPulseAnimation);
    frame();
    frame();
    EXPECT_EQ(colorOf(c->Nmat, 0), Color(1, 0, 0, 1)) << "steady";
}

TEST_F(ChangeColorTest, ThePulseStartsAgainAfterThePaintShopWasHidden) {
    makeGarage();
    ChangeColor* c = makePaint();
    frame();
    c->SetNeonG(1);
    c->SetNeonPulseSpeed(1);
    Engine::runFor(0.3);
    c->gameObject()->SetActive(false);  // its sequences stop with it
    frame();
    c->gameObject()->SetActive(true);
    c->UpdateUI();
    // Sampled after UpdateUI(), so a later change must come from the running pulse and not from
    // that call's own repaint.
    const float before = colorOf(c->Nmat, 0).g;
    Engine::runFor(0.2);
    EXPECT_NE(colorOf(c->Nmat, 0).g, before) << "the glow pulses on";
}

}  // namespace

namespace {

// The paint controller as the game ships it, on the bundled materials and textures.
TEST_F(ChangeColorTest, TheShippedPaintShopPaintsEachCarOnItsOwnMaterials) {
    // The asset root and registered resources outlive the test, so the old root is kept and put
    // back at the end.
    const std::string oldRoot = Assets::root();
    Assets::setRoot(Runtime::defaultContentDir());
    Resources::clear();
    Resources::registerFolder(Runtime::defaultContentDir() + "/resources");
    Prefs().SetInt(Keys::SelectedGun, 1);
    Prefs().SetFloat("1BlueMat", 0.05f);
    Prefs().SetInt("RustTexture0", 1);
    makeGarage(2);
    GameObject* go = Resources::Instantiate("GaragePaint");
    ASSERT_NE(go, nullptr);
    auto* c = go->GetComponent<ChangeColor>();
    frame();
    EXPECT_EQ(c->CarSelected, 1);
    EXPECT_FLOAT_EQ(c->colorMat[1]->color().b, 0.05f);
    // If two cars shared one material, painting the car in the bay would recolour the other.
    EXPECT_NE(c->colorMat[0], c->colorMat[1]);
    EXPECT_EQ(c->colorMat[0]->GetTexture("_DetailAlbedoMap"), nullptr) << "washed";
    EXPECT_EQ(c->colorMat[1]->GetTexture("_DetailAlbedoMap"), c->RustTexture);
    EXPECT_EQ(c->GMat[1]->GetTexture("_DecalsLayer"), c->CompleteAlpha);
    EXPECT_EQ(c->PlateMaterial->mainTexture(), Texture::Load("GaragePlate0"));
    auto* spray = go->GetComponent<ParticleSystem>();
    ASSERT_EQ(c->PaintParticles.get(), spray) << "its own spray";
    // The null tap comes before the real one, since a spray already running would hide whether the
    // null had started it.
    c->SetColor(nullptr);  // no swatch: nothing happens
    EXPECT_FALSE(spray->isPlaying());
    c->SetColor(swatch({0, 1, 0, 1}));
    EXPECT_TRUE(spray->isPlaying());
    EXPECT_EQ(spray->startColor, Color(0, 1, 0, 1));
    Resources::clear();
    Assets::setRoot(oldRoot);
}

}  // namespace
