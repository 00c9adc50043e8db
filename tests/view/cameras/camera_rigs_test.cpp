// The small gameplay camera components: the Z zoom, the stored bloom switch, the follow rig
// on the player and the look-at turn, each against its easing formula.
#include <algorithm>

#include "platform/render/bloom_effect.h"
#include "platform/render/camera.h"
#include "platform/store/settings_store.h"
#include "tests/physics/physics_fixture.h"
#include "view/cameras/camera_controller.h"
#include "view/cameras/camera_load_options.h"
#include "view/cameras/camera_zoom.h"
#include "view/cameras/look_target.h"

namespace eng::testing {
namespace {
using gearloft::CameraController;
using gearloft::CameraLoadOptions;
using gearloft::CameraZoom;
using gearloft::LookTarget;

class CameraRigsTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Prefs().DeleteAll();
    }
    void TearDown() override {
        Prefs().DeleteAll();
        PhysicsTest::TearDown();
    }
    static constexpr float kDt = 1 / 60.0f;
};

// Held, the view narrows towards 30; let go, it widens back towards 45 at 3 x the frame time
// of what is left each frame.
TEST_F(CameraRigsTest, ZoomNarrowsWhileZIsHeldAndEasesBackTo45) {
    GameObject* go = object("Cam", Vector3{});
    auto* cam = go->AddComponent<Camera>();
    cam->fieldOfView = 60;
    auto* zoom = go->AddComponent<CameraZoom>();
    frame();
    EXPECT_EQ(zoom->Cam.get(), cam);
    EXPECT_EQ(zoom->FOW, 45);
    EXPECT_NEAR(cam->fieldOfView, 60 - 15 * kDt * 3, 1e-4f);

    Input::pressKey(KeyCode::Z);
    for (int i = 0; i < 600; ++i) frame();
    EXPECT_EQ(zoom->FOW, 30);
    EXPECT_NEAR(cam->fieldOfView, 30, 1e-3f);

    cam->fieldOfView = 30;
    Input::releaseKey(KeyCode::Z);
    frame();
    EXPECT_EQ(zoom->FOW, 45);
    float expected = 30 + 15 * kDt * 3;
    EXPECT_NEAR(cam->fieldOfView, expected, 1e-4f);
    frame();
    expected += (45 - expected) * kDt * 3;
    EXPECT_NEAR(cam->fieldOfView, expected, 1e-4f);
}

// "Bloom" 1 switches the camera's bloom on, 0 or never written off; another value leaves it.
TEST_F(CameraRigsTest, StoredBloomSwitchesTheCamerasBloom) {
    struct Case {
        const char* name;
        int stored;  // -1: never written
        bool before, after;
    };
    for (const Case& k :
         {Case{"1 turns it on", 1, false, true}, Case{"0 turns it off", 0, true, false},
          Case{"never written is off", -1, true, false}, Case{"7 leaves it on", 7, true, true},
          Case{"7 leaves it off", 7, false, false}}) {
        SCOPED_TRACE(k.name);
        Engine::reset();
        Prefs().DeleteAll();
        if (k.stored >= 0) Prefs().SetInt("Bloom", k.stored);
        GameObject* go = object("Cam", Vector3{});
        auto* cam = go->AddComponent<Camera>();
        auto* bloom = go->AddComponent<BloomEffect>();
        bloom->setEnabled(k.before);
        go->AddComponent<CameraLoadOptions>()->Bloom = bloom;
        frame();
        EXPECT_EQ(bloom->enabled(), k.after);
        EXPECT_EQ(std::count(cam->postEffects.begin(), cam->postEffects.end(), "Bloom"),
                  k.after ? 1 : 0);
    }
}

// Written later, the setting takes effect from the next frame.
TEST_F(CameraRigsTest, BloomWrittenLaterTurnsOnNextFrame) {
    GameObject* go = object("Cam", Vector3{});
    go->AddComponent<Camera>();
    auto* bloom = go->AddComponent<BloomEffect>();
    go->AddComponent<CameraLoadOptions>()->Bloom = bloom;
    frame();
    EXPECT_FALSE(bloom->enabled());
    Prefs().SetInt("Bloom", 1);
    frame();
    EXPECT_TRUE(bloom->enabled());
}

// The rig eases to whoever carries the "Player" tag now and turns to face world forward, both
// at FollowIntensity x the frame time; with no player about it stays, and cuts to the player
// shown again.
TEST_F(CameraRigsTest, FollowRigEasesToTheTaggedPlayerAndTurnsToWorldForward) {
    GameObject* walker = object("Walker", {10, 0, 0});
    walker->tag = "Player";
    GameObject* rig = object("Rig", Vector3{});
    auto* follow = rig->AddComponent<CameraController>();
    frame();
    EXPECT_EQ(follow->Target.get(), walker);
    expectNear(rig->transform()->position(), Vector3(10, 0, 0));

    walker->transform()->setPosition({0, 0, 0});
    rig->transform()->setRotation(Quaternion::Euler(0, 90, 0));
    const float t = 3 * kDt;
    frame();
    expectNear(rig->transform()->position(), Vector3(10 - 10 * t, 0, 0));
    EXPECT_NEAR(Quaternion::Angle(rig->transform()->rotation(), Quaternion::identity()),
                90 * (1 - t), 1e-2f);

    // The tag moves to another figure: the rig goes after that one.
    walker->tag = "Untagged";
    GameObject* other = object("Other", {0, 0, -20});
    other->tag = "Player";
    const Vector3 from = rig->transform()->position();
    frame();
    EXPECT_EQ(follow->Target.get(), other);
    expectNear(rig->transform()->position(), from + (Vector3(0, 0, -20) - from) * t);
    for (int i = 0; i < 600; ++i) frame();
    expectNear(rig->transform()->position(), Vector3(0, 0, -20), 1e-3f);
    EXPECT_LT(Quaternion::Angle(rig->transform()->rotation(), Quaternion::identity()), 0.1f);

    // Hidden (in a car), the player is not followed; shown again far off, a cut.
    other->SetActive(false);
    frame();
    EXPECT_FALSE(follow->Target);
    expectNear(rig->transform()->position(), Vector3(0, 0, -20), 1e-3f);
    other->transform()->setPosition({300, 0, 40});
    other->SetActive(true);
    frame();
    expectNear(rig->transform()->position(), Vector3(300, 0, 40));
}

// Each physics step the object turns by SmoothTime x the step of the way towards facing its
// target, and ends up facing it; moving the target turns it again.
TEST_F(CameraRigsTest, LookTargetTurnsToFaceItsTarget) {
    GameObject* eye = object("Eye", Vector3{});
    GameObject* east = object("East", {10, 0, 0});
    auto* look = eye->AddComponent<LookTarget>();
    look->Target = east;
    steps(1);
    EXPECT_NEAR(Quaternion::Angle(eye->transform()->rotation(), Quaternion::identity()),
                90 * 3 * 0.02f, 1e-2f);
    seconds(4);
    expectNear(eye->transform()->forward(), Vector3(1, 0, 0), 1e-3f);

    east->transform()->setPosition({0, 10, 10});  // up and ahead
    seconds(4);
    expectNear(eye->transform()->forward(), Vector3(0, 1, 1).normalized(), 1e-3f);
}

}  // namespace
}  // namespace eng::testing
