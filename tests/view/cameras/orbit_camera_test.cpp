// The orbit rig: mouse and touch orbit that eases out, limits, the wheel's zoom, the automatic
// spin, ground hover, the wall check and the pan camera, each against its easing formulas.
#include <cmath>

#include "platform/render/camera.h"
#include "platform/render/ui_event_system.h"
#include "platform/services/display.h"
#include "platform/ui/widgets.h"
#include "tests/physics/physics_fixture.h"
#include "view/cameras/orbit_camera.h"

namespace eng::testing {
namespace {
using gearloft::SmoothOrbitCam_Kivex;
using Rig = SmoothOrbitCam_Kivex;

class OrbitCameraTest : public PhysicsTest {
protected:
    static constexpr float kTol = 1e-4f;
    GameObject* targetObject = nullptr;
    Transform* panCam = nullptr;

    // A target at `at`, the pivot 5 m behind it and its camera as a child.
    Rig* rig(Vector3 at = {0, 1, 0}, Rig::InputType input = Rig::MOUSE) {
        targetObject = object("Target", at);
        GameObject* pivot = object("Pivot", at + Vector3{0, 0, -5});
        GameObject* cam = object("Cam", at + Vector3{0, 0, -5}, pivot->transform());
        cam->AddComponent<Camera>();
        panCam = cam->transform();
        auto* r = pivot->AddComponent<Rig>();
        r->target = targetObject;
        r->InputSelection = input;
        r->EnableGroundHovering = false;
        return r;
    }
    static float t() { return Time::deltaTime() * 2; }  // the default smoothing rate's step
    // The mouse's first report is where it is; later ones move it by `by`.
    Vector2 mouse_{400, 300};
    void startMouse() {
        Input::moveMouse(mouse_);
        frame();
    }
    void moveMouse(Vector2 by) {
        mouse_ = mouse_ + by;
        Input::moveMouse(mouse_);
        frame();
    }
    static void touches(std::vector<Vector2> moves) {
        std::vector<Touch> ts;
        for (std::size_t i = 0; i < moves.size(); ++i)
            ts.push_back({int(i), {100.0f * float(i + 1), 200}, moves[i], TouchPhase::Moved, 1 / 60.0f});
        Input::setTouches(ts);
    }
    // The touch rate for a finger that last changed a frame ago.
    static float r() { return Time::deltaTime() / (1 / 60.0f + 0.001f); }
};

TEST_F(OrbitCameraTest, DefaultsAreTheDocumentedOnes) {
    Rig r;
    EXPECT_EQ(r.distance, 5);
    EXPECT_EQ(r.distanceMin, 3);
    EXPECT_EQ(r.distanceMax, 15);
    EXPECT_EQ(r.yMinLimit, -20);
    EXPECT_EQ(r.yMaxLimit, 80);
    EXPECT_EQ(r.xMinLimit, -360);
    EXPECT_EQ(r.xMaxLimit, 360);
    EXPECT_EQ(r.smoothTime, 2);
    EXPECT_EQ(r.rotation, (Quaternion{0, 0, 0, 0}));
    EXPECT_EQ(r.InputSelection, Rig::AUTOMATIC);
    EXPECT_TRUE(r.EnableGroundHovering);
}

// The mouse orbits only while orbitKey is held, and the spin eases out after release; the
// pivot stands at the eased distance on the new heading.
TEST_F(OrbitCameraTest, MouseOrbitsWhileTheKeyIsHeldAndEasesOutAfter) {
    Rig* c = rig();
    c->orbitKey = KeyCode::Mouse1;
    startMouse();
    moveMouse({3, 2});  // key up: nothing
    EXPECT_EQ(c->velocityX, 0);
    EXPECT_EQ(c->rotationYAxis, 0);

    Input::pressMouse(1);
    moveMouse({3, 2});
    const float vx = 10 * 3 * 0.2f, vy = 10 * 2 * 0.2f;
    EXPECT_NEAR(c->rotationYAxis, vx, kTol);
    EXPECT_NEAR(c->rotationXAxis, -vy, kTol);
    EXPECT_NEAR(c->velocityX, vx * (1 - t()), kTol);
    EXPECT_NEAR(c->velocityY, vy * (1 - t()), kTol);
    const Quaternion q = Quaternion::Euler(-vy, vx, 0);
    expectNear(c->transform()->position(), Vector3(0, 1, 0) + q * Vector3{0, 0, -5}, kTol);

    Input::releaseMouse(1);
    moveMouse({50, 50});  // released: the move is ignored, the spin carries on and decays
    EXPECT_NEAR(c->rotationYAxis, vx + vx * (1 - t()), kTol);
    EXPECT_NEAR(c->velocityX, vx * (1 - t()) * (1 - t()), kTol);
}

// Plain clamps to the limits; both limits 0 lift a clamp.
TEST_F(OrbitCameraTest, PitchAndYawClampUnlessBothLimitsAreZero) {
    struct Case {
        Vector2 move;
        float yMin, yMax, xMin, xMax;
        float pitch, yaw;
    } cases[] = {
        {{0, -500}, -20, 80, -360, 360, 80, 0},     // up to the ceiling
        {{0, 500}, -20, 80, -360, 360, -20, 0},     // down to the floor
        {{0, 500}, 0, 0, -360, 360, -1000, 0},      // pitch unlimited
        {{500, 0}, -20, 80, -360, 360, 0, 360},     // one full turn and no further
        {{-500, 0}, -20, 80, -360, 360, 0, -360},
        {{500, 0}, -20, 80, 0, 0, 0, 1000},         // yaw unlimited
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.move.x << "," << k.move.y << " limits " << k.yMin
                                        << ".." << k.yMax << " " << k.xMin << ".." << k.xMax);
        Engine::reset();
        Input::reset();
        mouse_ = {400, 300};
        Rig* c = rig();
        c->orbitKey = KeyCode::Mouse0;
        c->yMinLimit = k.yMin;
        c->yMaxLimit = k.yMax;
        c->xMinLimit = k.xMin;
        c->xMaxLimit = k.xMax;
        startMouse();
        Input::pressMouse(0);
        moveMouse(k.move);
        EXPECT_NEAR(c->rotationXAxis, k.pitch, kTol);
        EXPECT_NEAR(c->rotationYAxis, k.yaw, kTol);
        // At a limit the velocity keeps easing out rather than stopping.
        EXPECT_NEAR(c->velocityX, 10 * k.move.x * 0.2f * (1 - t()), 1e-2f);
    }
}

// The spin pulls toward orbitingSpeed and the decay pulls back, so it settles at
// (1 - t) / (2 - t) of it; limitToXAxis stops yaw input, not the spin.
TEST_F(OrbitCameraTest, AutomaticOrbitSettlesBelowItsSpeed) {
    Rig* c = rig();
    c->enableAutomaticOrbiting = true;
    c->orbitingSpeed = 3;
    c->limitToXAxis = true;
    c->xMinLimit = c->xMaxLimit = 0;
    frame();
    EXPECT_NEAR(c->velocityX, 3 * t() * (1 - t()), kTol);
    float v = c->velocityX, yaw = 0;
    for (int i = 0; i < 300; ++i) {
        frame();
        yaw += v;
        v = (v + (3 - v) * t()) * (1 - t());
    }
    EXPECT_NEAR(c->rotationYAxis, yaw, 1e-2f);
    EXPECT_NEAR(c->velocityX, 3 * (1 - t()) / (2 - t()), 1e-3f);
}

// The wheel sets the wanted distance within the zoom limits, over UI too; the distance used
// eases toward it. Orbit input over UI is ignored only when UiBlocksInteraction is set.
TEST_F(OrbitCameraTest, WheelZoomClampsAndEasesAndOrbitIgnoresBlockedInput) {
    struct Case {
        float wheel;
        bool blocks;
        float distance;
        float yaw;
    } cases[] = {
        {0.2f, false, 4, 2},     // 5 - 1
        {1, false, 3, 2},        // 5 - 5 clamps to distanceMin
        {-3, false, 15, 2},      // 5 + 15 clamps to distanceMax
        {0.2f, true, 4, 0},      // over UI: zoom still, orbit not
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "wheel " << k.wheel << " blocks " << k.blocks);
        Engine::reset();
        Input::reset();
        mouse_ = {400, 300};
        Rig* c = rig();
        c->orbitKey = KeyCode::Mouse0;
        c->uiBlocking = true;
        c->UiBlocksInteraction = k.blocks;
        startMouse();
        Input::pressMouse(0);
        Input::scroll({0, k.wheel});
        moveMouse({1, 0});
        EXPECT_NEAR(c->distance, k.distance, kTol);
        EXPECT_NEAR(c->lerpDistance, 5 + (k.distance - 5) * t(), kTol);
        EXPECT_NEAR(c->rotationYAxis, k.yaw, kTol);
        frame();
        EXPECT_NEAR(c->lerpDistance, 5 + (k.distance - 5) * (1 - (1 - t()) * (1 - t())), kTol);
    }
}

// With the scene's event system the rig asks each frame whether the pointer is over the UI:
// a drag over a button leaves the camera alone, the same drag beside it orbits, and without
// an event system uiBlocking keeps whatever it was set to.
TEST_F(OrbitCameraTest, TheEventSystemTellsWhenThePointerIsOverTheUi) {
    Screen::setSize(1280, 720);
    GameObject* canvas = object("Canvas", {});
    canvas->AddComponent<Canvas>();
    GameObject* button = object("Play", {}, canvas->transform());
    button->AddComponent<Image>()->rect.sizeDelta = {360, 100};  // 240 x 66.7 px, centred
    button->AddComponent<Button>();
    auto* es = object("EventSystem", {})->AddComponent<EventSystem>();

    struct Case {
        Vector2 from;
        bool blocking;
        float yaw;
    } cases[] = {
        {{640, 360}, true, 0},           // on the button
        {{200, 150}, false, 10 * 3 * 0.2f},  // beside it
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.blocking);
        Rig* c = rig();
        c->orbitKey = KeyCode::Mouse0;
        c->UiBlocksInteraction = true;
        mouse_ = k.from;
        startMouse();
        EXPECT_EQ(c->eventSystem.get(), es);
        Input::pressMouse(0);
        moveMouse({3, 0});  // still over the same place after 3 px
        EXPECT_EQ(c->uiBlocking, k.blocking);
        EXPECT_NEAR(c->rotationYAxis, k.yaw, kTol);
        Input::releaseMouse(0);
        Destroy(c->gameObject());
        Destroy(targetObject);
        frame();
    }

    // No event system: the flag is left as the scene set it.
    Destroy(es->gameObject());
    frame();
    Rig* c = rig();
    c->uiBlocking = true;
    mouse_ = {200, 150};
    startMouse();
    EXPECT_EQ(c->eventSystem.get(), nullptr);
    EXPECT_TRUE(c->uiBlocking);
}

// A box between the target and the camera: the wanted distance eases in by the gap until the
// camera stands in front of the box, and stays.
TEST_F(OrbitCameraTest, ABoxBetweenCameraAndTargetBringsTheCameraInFront) {
    Rig* c = rig();
    c->NoObjectsBetween = true;
    c->distanceMin = 1;
    box("Wall", {0, 1, -3}, {4, 4, 1});  // its near face 2.5 m from the target
    frame();
    EXPECT_NEAR(c->distance, 5 + (2.5f - 5) * Time::deltaTime() * 2 * 0.5f, kTol);
    for (int i = 0; i < 900; ++i) frame();
    const float z = c->transform()->position().z;
    EXPECT_GT(z, -2.5f);
    EXPECT_LT(z, -1.0f);
    RaycastHit hit;
    const Vector3 from = targetObject->transform()->position();
    EXPECT_FALSE(Physics::Raycast(from, c->transform()->position() - from, hit,
                                  Vector3::Distance(from, c->transform()->position())));
}

// Near the ground the pitch floor rises to the current pitch; high again, it comes back.
TEST_F(OrbitCameraTest, GroundHoverRaisesThePitchFloorAndStoredLimitRestoresIt) {
    ground();
    Rig* c = rig();
    c->EnableGroundHovering = true;
    c->orbitKey = KeyCode::Mouse0;
    startMouse();  // the pivot 1 m up: the floor is today's pitch
    EXPECT_EQ(c->storedLimit, -20);
    EXPECT_EQ(c->yMinLimit, 0);
    Input::pressMouse(0);
    moveMouse({0, 10});  // down 20 degrees: held at the floor
    EXPECT_EQ(c->rotationXAxis, 0);
    Input::releaseMouse(0);
    c->velocityY = 0;
    c->EnableGroundHovering = false;
    c->rotationXAxis = 60;  // lifts the pivot to 1 + 5 sin 60 = 5.33 m
    frame();
    c->EnableGroundHovering = true;
    frame();
    EXPECT_EQ(c->yMinLimit, -20);
    EXPECT_GT(c->transform()->position().y, 5.3f);
}

// One finger orbits, two pan (no zoom); with panKey Mouse0 one finger orbits and pans.
TEST_F(OrbitCameraTest, TouchOrbitsWithOneFingerAndPansWithTwo) {
    struct Case {
        KeyCode panKey;
        std::vector<Vector2> moves;
        float yaw;
        Vector2 pan;
    } cases[] = {
        {KeyCode::None, {{30, 0}}, 3, {0, 0}},
        {KeyCode::None, {{20, 10}, {40, 30}}, 0, {1.5f, 1}},
        {KeyCode::Mouse0, {{20, 10}}, 2, {1, 0.5f}},
        {KeyCode::Mouse0, {{20, 10}, {40, 30}}, 0, {0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.moves.size() << " fingers, panKey "
                                        << int(k.panKey));
        Engine::reset();
        Input::reset();
        Rig* c = rig({0, 1, 0}, Rig::TOUCH);
        c->enablePanning = true;
        c->panKey = k.panKey;
        frame();
        touches(k.moves);
        frame();
        EXPECT_TRUE(c->useTouch);
        EXPECT_NEAR(c->rotationYAxis, k.yaw * r(), kTol);
        EXPECT_NEAR(c->velocityPanX, k.pan.x * r(), kTol);
        EXPECT_NEAR(c->velocityPanY, k.pan.y * r(), kTol);
        EXPECT_EQ(c->distance, 5);
        const Vector3 goal{k.pan.x * r() * 5 / -10, k.pan.y * r() * 5 / -10, 0};
        expectNear(c->tempPanPosition, goal, kTol);
        expectNear(panCam->localPosition(), goal * (Time::deltaTime() * 2 * 1.5f), kTol);
    }
}

// The pan camera's local x and y stay within the pan limits, z keeps, the accumulators do not
// clamp; ResetValues keeps the pan where it is.
TEST_F(OrbitCameraTest, PanLimitsClampThePanCameraNotTheAccumulators) {
    Rig* c = rig();
    c->enablePanning = true;
    c->panKey = KeyCode::Mouse2;
    c->LimitPan = true;
    c->PanLimitsLeftRight = {-0.2f, 0.3f};
    c->PanLimitsUpDown = {-1, 0.1f};
    startMouse();
    Input::pressMouse(2);
    moveMouse({100, -50});
    EXPECT_NEAR(c->velocityPanX, 20, kTol);
    EXPECT_NEAR(c->velocityPanY, -10, kTol);
    expectNear(c->tempPanPosition, Vector3(-10, 5, 0), kTol);
    expectNear(panCam->localPosition(), Vector3(-0.2f, 0.1f, 0), kTol);

    Input::releaseMouse(2);
    c->velocityPanX = c->velocityPanY = 0;
    c->ResetValues();
    EXPECT_NEAR(c->velocityPanX, 20, kTol);
    EXPECT_NEAR(c->velocityPanY, -10, kTol);
    EXPECT_EQ(c->velocityX, 0);
}

TEST_F(OrbitCameraTest, WithoutATargetNothingMoves) {
    Rig* c = rig();
    c->target = nullptr;
    c->enableAutomaticOrbiting = true;
    c->orbitKey = KeyCode::Mouse0;
    startMouse();
    Input::pressMouse(0);
    Input::scroll({0, 1});
    moveMouse({30, 30});
    EXPECT_EQ(c->rotationYAxis, 0);
    EXPECT_EQ(c->velocityX, 0);
    EXPECT_EQ(c->distance, 5);
    expectNear(c->transform()->position(), Vector3(0, 1, -5), kTol);
}

}  // namespace
}  // namespace eng::testing
