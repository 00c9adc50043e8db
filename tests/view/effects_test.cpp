/*
 * Runs small view components in a live world: fades, rotators, timed hiding, a billboard, show and
 * hide callbacks, and an environment switch. Several of them start work on activation, so tests
 * build objects hidden, set the fields, then show them and step time. Expected values are worked
 * out from rate or duration times elapsed time, so the 1/60 s frame length matters to the exact
 * ones.
 */
#include <gtest/gtest.h>

#include "platform/core/reflection.h"
#include "platform/core/scene_file.h"
#include "platform/render/camera.h"
#include "platform/render/render_settings.h"
#include "platform/ui/widgets.h"
#include "tests/core/vector_near.h"
#include "tests/core/world_fixture.h"
#include "view/activation_events.h"
#include "view/billboard.h"
#include "view/environment_switch.h"
#include "view/fader.h"
#include "view/rotators.h"
#include "view/self_hide.h"

using namespace eng;
using namespace gearloft;
using eng::testing::expectNear;
using nlohmann::json;

namespace {

// Counts calls made through an event wired in scene data.
struct Counter : Behaviour {
    int hits = 0;
    void Hit() { ++hits; }
};
// Scene text names the component and its method as strings, so both must be registered before the
// activation test can wire them.
REGISTER(Counter).method("Hit", &Counter::Hit);

class EffectsTest : public eng::testing::WorldTest {
protected:
    // An object built hidden, so its components wake together when it is shown.
    static GameObject* hidden(const char* name) {
        GameObject* go = Engine::createObject(name);
        go->SetActive(false);
        return go;
    }
    static void expectColor(Color got, Color want, float eps = 1e-4f) {
        EXPECT_NEAR(got.r, want.r, eps);
        EXPECT_NEAR(got.g, want.g, eps);
        EXPECT_NEAR(got.b, want.b, eps);
        EXPECT_NEAR(got.a, want.a, eps);
    }
};

// Both fades start from white and lead to black; they differ in alpha, which FadeOut takes to 0
// and FadeIn to 1. As white already has full alpha, FadeIn's halfway colour keeps alpha at 1.
TEST_F(EffectsTest, FadeRunsAllFourChannelsToBlack) {
    struct Case {
        FadeType type;
        Color half, end;
    };
    const Case cases[] = {
        {FadeType::FadeOut, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 0}},
        {FadeType::FadeIn, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // Clears the previous case's world, so no earlier fade or object carries over.
        Engine::reset();
        GameObject* go = hidden("Fade");
        auto* image = go->AddComponent<Image>();
        image->color = Color::white();
        auto* fader = go->AddComponent<KivexFader>();
        fader->fadeType = c.type;
        frame();  // the fade's first step reads the last frame's time
        go->SetActive(true);
        EXPECT_EQ(fader->image.get(), image) << "it takes the image on its own object";
        // Activation already took one step of 1/60 s, so this run is a frame short and the total
        // comes to exactly half of the one-second fade.
        Engine::runFor(0.5 - 1.0 / 60);
        expectColor(image->color, c.half, 1e-3f);
        Engine::runFor(0.5);
        expectColor(image->color, c.end);
        // A further second shows that the colour holds at its end value and does not overshoot.
        Engine::runFor(1);
        expectColor(image->color, c.end);
    }
}

// With zero duration the colour is final as soon as SetActive returns, without a frame. The second
// fade then starts from that transparent black and not from the original red, which is why red
// stays 0 while alpha climbs to about 0.5.
TEST_F(EffectsTest, FadeStartedByHandGoesFromTheCurrentColour) {
    GameObject* go = hidden("Fade");
    auto* image = go->AddComponent<Image>();
    image->color = {1, 0, 0, 1};
    auto* fader = go->AddComponent<KivexFader>();
    fader->fadeDuration = 0;  // a fade of no length lands at once
    fader->fadeType = FadeType::FadeOut;
    go->SetActive(true);
    expectColor(image->color, {0, 0, 0, 0});
    fader->fadeDuration = 1;
    // Found by name through the registry, so the test also covers the registration and the
    // conversion of an integer argument to a fade type.
    const MethodInfo* start = Registry::find("KivexFader")->method("StartFade");
    ASSERT_NE(start, nullptr);
    start->call(fader, Arg{0});  // FadeIn, as a button passes it
    Engine::runFor(0.5);
    // The tolerance of 0.02 allows for one frame's step, about 0.017 of a one-second fade.
    EXPECT_NEAR(image->color.a, 0.5f, 0.02f);
    EXPECT_EQ(image->color.r, 0);

    start->call(fader, Arg{7});
    EXPECT_TRUE(Logger::contains("KivexFader.StartFade: no fade type 7"));
    // No image: a warning, no fade and no crash.
    const size_t running = Engine::routineCount();
    GameObject* bare = hidden("Bare");
    bare->AddComponent<KivexFader>();
    bare->SetActive(true);
    EXPECT_TRUE(Logger::contains("KivexFader on \"Bare\" has no image to fade"));
    EXPECT_EQ(Engine::routineCount(), running);
}

// Rates are degrees per second, so two seconds turn 30 into 60 and -45 into -90. With the parent
// turned, a local turn multiplies on the right of the base rotation and a world turn on the left,
// and the two results differ.
TEST_F(EffectsTest, RotatorsTurnByTheirRatesOverTime) {
    // A parent turned 90 degrees about y tells local turns from world ones.
    GameObject* parent = Engine::createObject("Turntable");
    parent->transform()->setLocalRotation(Quaternion::Euler(0, 90, 0));
    auto child = [&](const char* name) {
        GameObject* go = hidden(name);
        // Passing false keeps the child's local pose, so each child starts with the parent's world
        // rotation, the base used in the expected values.
        go->transform()->SetParent(parent->transform(), false);
        return go;
    };
    auto* local = child("Local")->AddComponent<CinematicRotation_Kivex>();
    local->rotateVector = {30, 0, 0};
    auto* world = child("World")->AddComponent<CinematicRotation_Kivex>();
    world->rotateVector = {30, 0, 0};
    world->rotateSpace = CinematicRotation_Kivex::spaceEnum::World;
    auto* toolkit = child("Toolkit")->AddComponent<Toolkit_Rotate>();
    toolkit->X = 30;
    auto* velmora = child("Velmora")->AddComponent<Velmora_Rotate>();
    velmora->Z = -45;
    // All are shown together after their rates are set, so the one run below gives each the same
    // turning time.
    for (Transform* t : parent->transform()->children()) t->gameObject()->SetActive(true);
    Engine::runFor(2);  // 120 frames, each one turning

    const Quaternion base = Quaternion::Euler(0, 90, 0);
    struct Case {
        Behaviour* rotator;
        Quaternion expected;
    };
    const Case cases[] = {
        {local, base * Quaternion::Euler(60, 0, 0)},
        {world, Quaternion::Euler(60, 0, 0) * base},
        {toolkit, base * Quaternion::Euler(60, 0, 0)},
        {velmora, base * Quaternion::Euler(0, 0, -90)},
    };
    for (const Case& c : cases)
        EXPECT_LT(Quaternion::Angle(c.rotator->transform()->rotation(), c.expected), 0.05f)
            << c.rotator->gameObject()->name;
}

// Checks fall either side of each limit: the toast's one second between 0.9 and 1.1, and the
// intro's 2.5 seconds between 1.1 and 2.6.
TEST_F(EffectsTest, ObjectsHideThemselvesAfterTheirTime) {
    GameObject* toast = hidden("Toast");
    toast->AddComponent<Disabler>();
    GameObject* intro = hidden("Intro");
    auto* rig = intro->AddComponent<CinematicRotation_Kivex>();
    rig->isDisableAfterTime = true;
    rig->timeToDisable = 2.5f;
    toast->SetActive(true);
    intro->SetActive(true);
    Engine::runFor(0.9);
    EXPECT_TRUE(toast->activeSelf());
    Engine::runFor(0.2);
    EXPECT_FALSE(toast->activeSelf());
    EXPECT_TRUE(intro->activeSelf());
    Engine::runFor(1.5);
    EXPECT_FALSE(intro->activeSelf());

    // Hidden early, the old countdown is gone: shown again, it gets a full second.
    toast->SetActive(true);
    Engine::runFor(0.5);
    toast->SetActive(false);
    toast->SetActive(true);
    // A countdown left over from the first showing would have ended 0.5 s into this run, so still
    // being visible at 0.9 proves it was dropped.
    Engine::runFor(0.9);
    EXPECT_TRUE(toast->activeSelf());
    Engine::runFor(0.2);
    EXPECT_FALSE(toast->activeSelf());
}

// The sign copies the camera's rotation instead of turning towards its position. The camera stands
// off to one side, so the two behaviours would give different results here.
TEST_F(EffectsTest, BillboardFacesTheWayTheMainCameraLooks) {
    GameObject* sign = Engine::createObject("Sign");
    sign->AddComponent<BilboardRender>();
    sign->transform()->setRotation(Quaternion::Euler(0, 10, 0));
    frame();
    EXPECT_LT(Quaternion::Angle(sign->transform()->rotation(), Quaternion::Euler(0, 10, 0)), 1e-3f)
        << "no main camera: left alone";

    GameObject* cam = Engine::createObject("Main Camera");
    // The tag is what marks this camera as the main one; the object's name plays no part.
    cam->tag = Camera::kMainCameraTag;
    cam->AddComponent<Camera>();
    cam->transform()->SetPositionAndRotation({5, 3, -8}, Quaternion::Euler(20, -35, 0));
    frame();
    EXPECT_LT(Quaternion::Angle(sign->transform()->rotation(), cam->transform()->rotation()),
              1e-3f);
    // A second pose shows that the rotation is followed from frame to frame, not taken once.
    cam->transform()->setRotation(Quaternion::Euler(0, 180, 0));
    frame();
    expectNear(sign->transform()->forward(), cam->transform()->forward());
}

// Showing is wired to one hit and hiding to two, so the totals 0, 1 and 3 reveal which event ran
// and how often. The panel loads inactive, and the zero shows that loading it fires neither event.
TEST_F(EffectsTest, ActivationCallbacksRunOnShowAndHide) {
    auto roots = loadObjects(json::parse(R"({ "objects": [
        { "name": "Probe", "components": [ { "type": "Counter" } ] },
        { "name": "Quiet", "components": [ { "type": "EnableDisableEvents" } ] },
        { "name": "Panel", "active": false, "components": [ { "type": "EnableDisableEvents",
            "EnableEvent": [ { "target": "Probe", "component": "Counter", "method": "Hit" } ],
            "DisableEvent": [ { "target": "Probe", "component": "Counter", "method": "Hit" },
                              { "target": "Probe", "component": "Counter", "method": "Hit" } ]
        } ] } ] })"),
                             *Engine::activeScene(), "events.scene.json");
    auto* probe = roots[0]->GetComponent<Counter>();
    GameObject* panel = roots[2];
    EXPECT_EQ(probe->hits, 0);
    panel->SetActive(true);
    EXPECT_EQ(probe->hits, 1);
    panel->SetActive(false);
    EXPECT_EQ(probe->hits, 3);
    GameObject::Find("Quiet")->SetActive(false);  // nothing wired: nothing happens
    EXPECT_EQ(probe->hits, 3);
}

// The environments and their reflections are parallel lists that share one index, so choosing an
// entry shows that object, hides the other and swaps the reflection.
TEST_F(EffectsTest, EnvironmentSwitchShowsOneWithItsReflection) {
    auto* settings = Engine::createObject("Lighting")->AddComponent<RenderSettings>();
    GameObject* day = Engine::createObject("Day");
    GameObject* night = Engine::createObject("Night");
    auto* sw = Engine::createObject("Switch")->AddComponent<ChangeEnvironment>();
    sw->environment = {day, night};
    sw->Reflection = {Texture::Create("DaySky", 64, 64), Texture::Create("NightSky", 64, 64)};

    sw->ChangeEnvironmentVoid(1);
    EXPECT_FALSE(day->activeSelf());
    EXPECT_TRUE(night->activeSelf());
    EXPECT_EQ(settings->customReflection, sw->Reflection[1]);
    sw->ChangeEnvironmentVoid(0);
    EXPECT_TRUE(day->activeSelf());
    EXPECT_FALSE(night->activeSelf());
    EXPECT_EQ(settings->customReflection, sw->Reflection[0]);

    // An index past either list changes nothing, rather than leaving the world dark.
    sw->Reflection.pop_back();
    // With two environments and one reflection left, -1 lies below both lists and 2 past both,
    // while 1 fits only the environments. That last one shows both lists are checked before
    // anything is hidden.
    for (int bad : {-1, 1, 2}) {
        // Emptied on each pass, so the message found below must come from this index and not from
        // an earlier one.
        Logger::clear();
        sw->ChangeEnvironmentVoid(bad);
        EXPECT_TRUE(day->activeSelf()) << bad;
        EXPECT_EQ(settings->customReflection, sw->Reflection[0]) << bad;
        EXPECT_TRUE(Logger::contains("no environment")) << bad;
    }
}

}  // namespace
