/*
 * Checks how underglow and random car looks reach materials: which material instance is written,
 * how its colour changes over time, and what is left untouched. Stored settings are written before
 * the first frame, which starts the components, and later frames advance the pulse. Some
 * components write to the material they are given while others make their own copy, so the tests
 * compare material pointers as well as colours.
 */
#include "garage/neon.h"

#include <cmath>

#include "garage/random_color.h"
#include "platform/core/time.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/projector.h"
#include "tests/garage/paint_fixture.h"

using namespace eng;
using namespace gearloft;
using gearloft::testing::PaintTest;

namespace {

class NeonTest : public PaintTest {
protected:
    // Puts a projector on a new object of its own. The caller may keep another reference to the
    // material, which is how tests see whether an asset was changed or replaced.
    static Projector* projector(const char* name, std::shared_ptr<Material> m) {
        auto* p = Engine::createObject(name)->AddComponent<Projector>();
        p->material = std::move(m);
        return p;
    }
};

// On the projector's own asset, the one the paint shop tints for that car (each car has its
// own), so the garage and the street show one glow.
TEST_F(NeonTest, AStoredPulseComesUpFromDarkOnTheCarsOwnGlow) {
    // The keys begin with the car's number, so they apply to the loader with CarNumber 4. Only
    // blue is stored; the asset's own green gives way to the stored colour.
    Prefs().SetFloat("4PulseSpeed", 2);
    Prefs().SetFloat("4neonB", 1);
    auto own = Material::Create("underglow");
    own->SetColor("_Color", {0, 1, 0, 1});
    Projector* p = projector("Neon", own);
    auto* loader = Engine::createObject("Car")->AddComponent<LoadNeon>();
    loader->Neon = p->gameObject();
    loader->CarNumber = 4;
    frame();
    ASSERT_NE(loader->NeonMat, nullptr);
    EXPECT_EQ(loader->NeonMat, own);
    EXPECT_EQ(p->material, own);
    EXPECT_LT(loader->NeonMat->color().b, 0.1f) << "starts dark";
    // The pulse moves by its speed each second. At speed 2 it goes from 0 to 1 in half a second
    // and back in the next half.
    Engine::runFor(0.5);
    EXPECT_GT(loader->NeonMat->color().b, 0.9f) << "full half a cycle later";
    Engine::runFor(0.5);
    EXPECT_LT(loader->NeonMat->color().b, 0.1f);
    EXPECT_EQ(loader->NeonMat->color().r, 0);
}

// A car hidden and shown again (a reset, a ride, a test drive) pulses again, once.
TEST_F(NeonTest, AHiddenCarsPulseComesBackWhenItIsShown) {
    Prefs().SetFloat("0PulseSpeed", 2);
    Prefs().SetFloat("0neonR", 1);
    Projector* p = projector("Neon", Material::Create("underglow"));
    GameObject* car = Engine::createObject("Car");
    auto* loader = car->AddComponent<LoadNeon>();
    loader->Neon = p->gameObject();
    frame();
    Engine::runFor(0.2);
    car->SetActive(false);
    frame();
    car->SetActive(true);
    // Taken as soon as the car is shown again, before any frame has run, so a later difference
    // means that the pulse is moving.
    const float shown = loader->Nintensity;
    Engine::runFor(0.2);
    EXPECT_NE(loader->Nintensity, shown) << "the pulse stopped for good";
    // One pulse, not two: the glow still takes half a second from dark to full.
    Engine::runFor(0.35);
    const float a = loader->Nintensity;
    frame();
    // One frame moves a single pulse by the frame time times the speed of 2. If the old pulse had
    // survived beside the new one, the step would not match.
    EXPECT_NEAR(std::abs(loader->Nintensity - a), Time::deltaTime() * 2, 1e-4f);
}

// Leaving the garage hands the neon set there to the car, saved or not: a pulse goes on on the
// road, and a steady light stays in its colour rather than where the shop's pulse stopped.
TEST_F(NeonTest, TheShopsNeonGoesOnWithTheCarWhenTheGarageCloses) {
    // The first round leaves with a pulse running, the second with speed 0, a steady light.
    for (float speed : {2.0f, 0.0f}) {
        SCOPED_TRACE(speed);
        Engine::reset();
        Gearloft_Manager* garage = makeGarage();
        ChangeColor* paint = makePaint();
        garage->changeColor = paint;
        // The projector uses the very material that the paint controller tints for car 0, so the
        // shop and the loader write to the same glow.
        Projector* p = projector("Neon", paint->Nmat[0]);
        auto* loader = garage->driveCars[0]->AddComponent<LoadNeon>();
        loader->Neon = p->gameObject();
        frame();
        paint->SetNeonR(1);
        paint->SetNeonPulseSpeed(2);
        // Stops the pulse part of the way through, so the second round begins from a dimmed
        // colour. The full red expected at the end can then only come from the steady setting
        // being applied.
        Engine::runFor(0.3);
        paint->SetNeonPulseSpeed(speed);
        // Hiding the paint controller stands for closing the garage. Nothing was saved to the
        // preferences, so the loader must take the settings over from the controller.
        paint->gameObject()->SetActive(false);
        frame();
        EXPECT_EQ(loader->NeonMat, p->material);
        if (speed > 0) {
            const float a = p->material->color().r;
            Engine::runFor(0.2);
            EXPECT_NE(p->material->color().r, a) << "still pulsing";
        } else {
            Engine::runFor(0.2);
            EXPECT_EQ(p->material->color(), Color(1, 0, 0, 1));
        }
    }
}

TEST_F(NeonTest, WithoutAStoredPulseTheGlowKeepsItsSceneLook) {
    auto shared = Material::Create("underglow");
    shared->SetColor("_Color", {0, 1, 0, 1});
    Projector* p = projector("Neon", shared);
    auto* loader = Engine::createObject("Car")->AddComponent<LoadNeon>();
    loader->Neon = p->gameObject();
    frame();
    Engine::runFor(0.3);
    // With no pulse stored the loader neither swaps the material nor changes its green.
    EXPECT_EQ(p->material, shared);
    EXPECT_EQ(shared->color(), Color(0, 1, 0, 1));
}

TEST_F(NeonTest, ARandomGlowIsAMaterialOfItsOwn) {
    auto shared = Material::Create("underglow");
    // Both projectors start on one asset. If the random colour were written to it directly, the
    // two would end up alike, so each has to get its own material.
    Projector* a = projector("A", shared);
    Projector* b = projector("B", shared);
    auto falloff = tex("falloff");
    for (Projector* p : {a, b}) {
        auto* r = p->gameObject()->AddComponent<RandomNeonColor>();
        r->texture = falloff;
    }
    frame();
    ASSERT_NE(a->material, shared);
    ASSERT_NE(a->material, b->material);
    EXPECT_NE(a->material->color(), b->material->color());
    for (Projector* p : {a, b}) {
        Color c = p->material->color();
        for (float v : {c.r, c.g, c.b}) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 1);
        }
        EXPECT_EQ(p->material->GetTexture("_FalloffTex"), falloff);
        EXPECT_EQ(p->material->GetTexture("_ShadowTex"), falloff);
    }
}

TEST_F(NeonTest, NeonRestartsItsObject) {
    auto* glow = Engine::createObject("Glow");
    int enables = 0;
    struct Counter : Behaviour {
        int* n = nullptr;
        void OnEnable() override {
            if (n) ++*n;
        }
    };
    // The counter's pointer is set only after the component is added, so enabling during creation
    // is not counted. The 1 below is the restart done by Neon.
    glow->AddComponent<Counter>()->n = &enables;
    Engine::createObject("Car")->AddComponent<Neon>()->neon = glow;
    frame();
    EXPECT_EQ(enables, 1);
    EXPECT_TRUE(glow->activeSelf());
}

TEST_F(NeonTest, ACarsPartsShareOneRandomLookOnTheirOwnMaterials) {
    auto paint = Material::Create("traffic_paint");
    paint->SetColor("_Color", {1, 1, 1, 1});
    auto liveries = std::vector{tex("l0"), tex("l1"), tex("l2")};
    // Each part begins on the same shared paint with the same liveries, so a difference between
    // the parts can only come from their own picks.
    auto part = [&](const char* name) {
        auto* go = Engine::createObject(name);
        go->AddComponent<MeshRenderer>()->sharedMaterials = {paint};
        auto* rc = go->AddComponent<RandomColor>();
        rc->LiveryTexture = liveries;
        return rc;
    };
    RandomColor* body = part("Body");
    RandomColor* door = part("Door");
    // The door does not pick for itself: it takes the body's choices through script. Both start in
    // the same frame, and the body is made first.
    door->Controller = false;
    door->script = body;
    RandomColor* bare = part("Bare");
    bare->LiveryTexture.clear();  // nothing to pick from: no livery
    frame();
    ASSERT_NE(body->CarMaterial, nullptr);
    EXPECT_NE(body->CarMaterial, paint);
    EXPECT_EQ(paint->color(), Color(1, 1, 1, 1)) << "the shared paint is left alone";
    EXPECT_GE(body->gloss, 0.4f);
    EXPECT_LE(body->gloss, 1);
    // The emission colour is scaled by 1.5, alpha included: an alpha of 1 becomes 1.5, and no
    // channel goes above that.
    EXPECT_EQ(body->EmitColor.a, 1.5f);
    EXPECT_LE(body->EmitColor.r, 1.5f);
    EXPECT_EQ(door->CarMaterial->color(), body->CarMaterial->color());
    EXPECT_EQ(door->CarMaterial->GetColor("_EmissionColor"), body->EmitColor);
    EXPECT_FLOAT_EQ(door->CarMaterial->GetFloat("_Glossiness"), body->gloss);
    EXPECT_FLOAT_EQ(door->CarMaterial->GetFloat("_Metallic"), body->metal);
    EXPECT_EQ(door->CarMaterial->mainTexture(), liveries[size_t(body->LiveryIndex)]);
    EXPECT_EQ(bare->CarMaterial->mainTexture(), nullptr);
}

}  // namespace
