// The car camera's rig and shake: following the car and turning half round while it backs up,
// whatever way it heads; the shake standing still, chasing its points with speed, and the
// crash shake's strength, length and restoring, alone and overlapping; a crash trigger
// reaching the shake.
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "tests/core/vector_near.h"
#include "tests/physics/physics_fixture.h"
#include "world/cameras/camera_shake.h"
#include "world/cameras/smart_camera_controller.h"
#include "world/crash_sound.h"
#include "world/smart_car_controller.h"

namespace eng::testing {
namespace {
using gearloft::CameraShake;
using gearloft::CrashSound;
using gearloft::SmartCameraController;
using gearloft::SmartCarController;

class CarCameraTest : public PhysicsTest {
protected:
    static constexpr float kStep = 0.02f;
    const Vector3 kRest{0, 2, -6};  // where the scene hangs the shaken pivot

    SmartCarController* carController = nullptr;
    SmartCameraController* rig = nullptr;
    CameraShake* shake = nullptr;

    // A car standing at the origin facing `yaw` degrees, driven by hand: its speed and
    // reversing are set by the test. The rig follows it with the shake 6 m behind.
    void build(float yaw = 0) {
        Random::InitState(7);
        GameObject* car = object("Car", {});
        car->transform()->setRotation(Quaternion::Euler(0, yaw, 0));
        carController = car->AddComponent<SmartCarController>();
        GameObject* r = object("CarCam", {});
        GameObject* s = object("Shake", {}, r->transform());
        s->transform()->setLocalPosition(kRest);
        shake = s->AddComponent<CameraShake>();
        rig = r->AddComponent<SmartCameraController>();
        rig->SetCar(car);
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) Engine::frame(kStep);
    }
    static float flatYaw(Vector3 f) { return std::atan2(f.x, f.z) * Mathf::Rad2Deg; }
};

TEST_F(CarCameraTest, DefaultsAreTheDocumentedOnes) {
    SmartCameraController r;
    EXPECT_EQ(r.PositionLerpTime, 0.8f);
    EXPECT_EQ(r.RotationLerpTime, 0.8f);
    EXPECT_FALSE(r.IsReversed);
    CameraShake s;
    EXPECT_EQ(s.SmoothAmount, 0);
    EXPECT_EQ(s.ShakeIntensity, 2);
    EXPECT_EQ(s.RefreshAmount, 0.2f);
    EXPECT_EQ(s.Speed, 0);
}

// Each physics step the rig eases to the car at step x PositionLerpTime and turns towards it
// at step x RotationLerpTime; without a car set it takes the player's, and the car's own
// controller.
TEST_F(CarCameraTest, RigFollowsTheCarEachPhysicsStep) {
    GameObject* car = object("Car", {10, 0, 0});
    car->tag = "Player";
    car->transform()->setRotation(Quaternion::Euler(0, 90, 0));
    auto* controller = car->AddComponent<SmartCarController>();
    auto* r = object("CarCam", {})->AddComponent<SmartCameraController>();
    steps(1);  // the physics step runs before the frame's update finds the car
    EXPECT_EQ(r->Car.get(), car);
    EXPECT_EQ(r->controller.get(), controller);
    expectNear(r->transform()->position(), Vector3::zero());
    steps(1);
    const float t = kStep * 0.8f;
    expectNear(r->transform()->position(), Vector3(10 * t, 0, 0));
    const Quaternion want =
        Quaternion::Nlerp(Quaternion::identity(), car->transform()->rotation(), t);
    EXPECT_LT(Quaternion::Angle(r->transform()->rotation(), want), 0.01f);
    seconds(20);
    expectNear(r->transform()->position(), Vector3(10, 0, 0), 1e-3f);
    EXPECT_GT(r->transform()->forward().x, 0.999f);
}

// Backing up, the rig swings round smoothly to face backwards along the car, the same relative
// to the car whichever way it heads, and comes back round once the car drives forward; B held
// does the same.
TEST_F(CarCameraTest, ReversingTurnsTheRigToFaceBackwardsAlongTheCar) {
    struct Case {
        const char* name;
        float yaw;
        bool reversing, bKey;
    };
    for (const Case& k : {Case{"heading east, backing up", 90, true, false},
                          Case{"heading north, backing up", 0, true, false},
                          Case{"heading south-west, backing up", 225, true, false},
                          Case{"heading east, B held", 90, false, true}}) {
        SCOPED_TRACE(k.name);
        Engine::reset();
        Input::reset();
        build(k.yaw);
        const Vector3 carForward = carController->transform()->forward();
        carController->isReversed = k.reversing;
        if (k.bKey) Input::pressKey(KeyCode::B);
        frames(1);  // the update sees it after this frame's physics step
        EXPECT_TRUE(rig->IsReversed);
        frames(1);
        // The first step takes RotationLerpTime x the step of the way round, not all of it.
        const Quaternion car = carController->transform()->rotation();
        const Quaternion back = car * Quaternion::AngleAxis(180, Vector3::up());
        const Quaternion first = Quaternion::Nlerp(car, back, kStep * rig->RotationLerpTime);
        EXPECT_LT(Quaternion::Angle(rig->transform()->rotation(), first), 0.05f);
        EXPECT_GT(Vector3::Dot(rig->transform()->forward(), carForward), 0.9f);

        seconds(10);
        EXPECT_LT(Vector3::Dot(rig->transform()->forward(), carForward), -0.99f)
            << "facing back along the car";
        expectNear(rig->transform()->up(), Vector3::up(), 1e-3f);
        // The shake pivot, behind the rig, is now ahead of the car: it films where it backs to.
        EXPECT_GT(Vector3::Dot(shake->transform()->position(), carForward), 5);

        carController->isReversed = false;
        Input::releaseKey(KeyCode::B);
        seconds(10);
        EXPECT_FALSE(rig->IsReversed);
        EXPECT_GT(Vector3::Dot(rig->transform()->forward(), carForward), 0.99f);
    }
}

// A car the vehicle package drives has no SmartCarController: its body tells the rig and the
// shake its speed and reversing by the same rules.
TEST_F(CarCameraTest, ACarWithoutItsOwnControllerIsReadFromItsBody) {
    GameObject* car = object("Car", {0, 1, 0});
    car->transform()->setRotation(Quaternion::Euler(0, 90, 0));
    auto* rb = car->AddComponent<RigidBody>();
    rb->setUseGravity(false);
    GameObject* r = object("CarCam", {});
    auto* s = object("Shake", {}, r->transform())->AddComponent<CameraShake>();
    auto* cam = r->AddComponent<SmartCameraController>();
    cam->SetCar(car);
    rb->setVelocity({-10, 0, 0});  // backwards, 36 km/h
    seconds(1.1f);
    EXPECT_TRUE(cam->IsReversed);
    EXPECT_FALSE(s->Controller);
    EXPECT_EQ(s->Speed, 36);
    EXPECT_FLOAT_EQ(s->SmoothAmount, 0.036f);
}

// The shake's timers and its ease: speed read after 1 s and every 1 s, points drawn every
// RefreshAmount, the pivot chasing the point at frame time x Speed / 1000.
TEST_F(CarCameraTest, ShakeStandsStillAtRestAndChasesItsPointsWithSpeed) {
    build();
    carController->Speed = 0;
    frames(1);
    EXPECT_EQ(shake->InitialPosition, kRest);
    EXPECT_EQ(shake->CameraController.get(), rig);
    EXPECT_FALSE(shake->Controller) << "taken 0.2 s after it starts";
    frames(14);
    EXPECT_EQ(shake->Controller.get(), carController);

    // Standing still: new points every 0.2 s, and the pivot never moves.
    Vector3 last = shake->ShakePosition;
    int drawn = 0;
    for (int i = 0; i < 136; ++i) {
        frames(1);
        if (shake->ShakePosition != last) ++drawn;
        last = shake->ShakePosition;
        EXPECT_LE(Vector3::Distance(last, kRest), 2.0001f);
    }
    EXPECT_GE(drawn, 12);
    EXPECT_EQ(shake->SmoothAmount, 0);
    EXPECT_EQ(shake->transform()->localPosition(), kRest);

    // 100 km/h, read at the next whole second: the pivot moves towards the point it has.
    frames(10);
    carController->Speed = 100;
    frames(35);
    EXPECT_EQ(shake->Speed, 0) << "not read before the next second";
    frames(8);
    EXPECT_EQ(shake->Speed, 100);
    EXPECT_FLOAT_EQ(shake->SmoothAmount, 0.1f);
    for (int i = 0; i < 5; ++i) {
        const Vector3 from = shake->transform()->localPosition();
        const Vector3 goal = shake->ShakePosition;
        frames(1);
        if (shake->ShakePosition != goal) continue;  // a new point this frame
        expectNear(shake->transform()->localPosition(), from + (goal - from) * (kStep * 0.1f),
                   1e-5f);
    }
    EXPECT_NE(shake->transform()->localPosition(), kRest);
}

// A crash shakes within Speed / 500 at a rate of Speed / 50 for Speed / 500 seconds, then the
// normal shake comes back (intensity 2 whatever the scene set); at a standstill it restores on
// the next frame; overlapping crashes each restore at their own end.
TEST_F(CarCameraTest, CrashShakesHarderForAMomentThenRestores) {
    build();
    shake->ShakeIntensity = 3;  // the scene's own
    carController->Speed = 100;
    frames(55);
    ASSERT_EQ(shake->Speed, 100);

    shake->CollisionAnimation();
    EXPECT_FLOAT_EQ(shake->ShakeIntensity, 0.2f);
    EXPECT_FLOAT_EQ(shake->SmoothAmount, 2);
    // Points drawn from now on are within the crash's radius.
    const Vector3 before = shake->ShakePosition;
    for (int i = 0; i < 9; ++i) {
        frames(1);
        if (shake->ShakePosition != before) {
            EXPECT_LE(Vector3::Distance(shake->ShakePosition, kRest), 0.2001f) << "frame " << i;
        }
    }
    EXPECT_NE(shake->ShakePosition, before);
    EXPECT_FLOAT_EQ(shake->ShakeIntensity, 0.2f) << "0.18 s in";
    frames(3);
    EXPECT_EQ(shake->ShakeIntensity, 2) << "0.24 s in";
    EXPECT_FLOAT_EQ(shake->SmoothAmount, 0.1f);

    // At a standstill: nothing to wait for, restored the next frame.
    carController->Speed = 0;
    shake->GetCarSpeed();
    shake->ShakeIntensity = 3;
    shake->CollisionAnimation();
    EXPECT_EQ(shake->ShakeIntensity, 0);
    EXPECT_EQ(shake->SmoothAmount, 0);
    frames(1);
    EXPECT_EQ(shake->ShakeIntensity, 2);
    EXPECT_EQ(shake->SmoothAmount, 0);

    // Two crashes: 100 km/h (0.2 s), then 0.1 s later 200 km/h (0.4 s). The first end
    // restores already, the second restores again.
    carController->Speed = 100;
    shake->GetCarSpeed();
    shake->CollisionAnimation();
    frames(5);
    carController->Speed = 200;
    shake->GetCarSpeed();
    shake->CollisionAnimation();
    EXPECT_FLOAT_EQ(shake->ShakeIntensity, 0.4f);
    EXPECT_FLOAT_EQ(shake->SmoothAmount, 4);
    frames(7);  // 0.24 s after the first
    EXPECT_EQ(shake->ShakeIntensity, 2);
    EXPECT_FLOAT_EQ(shake->SmoothAmount, 0.2f);
    shake->ShakeIntensity = 5;
    frames(17);  // 0.58 s after the first, 0.48 s after the second
    EXPECT_EQ(shake->ShakeIntensity, 2);
}

// Without a rig above it the shake has no car: its speed stays 0 and it never moves.
TEST_F(CarCameraTest, ShakeWithoutARigNeverMoves) {
    GameObject* s = object("Shake", {1, 2, 3});
    auto* alone = s->AddComponent<CameraShake>();
    seconds(3);
    EXPECT_FALSE(alone->CameraController);
    EXPECT_EQ(alone->Speed, 0);
    expectNear(s->transform()->position(), Vector3(1, 2, 3), 0);
}

// Hidden, the shake's timers stop with its object and a crash shakes nothing; shown again
// the timers start over.
TEST_F(CarCameraTest, ShakeTimersStartOverWhenShownAgain) {
    build();
    carController->Speed = 100;
    frames(55);
    shake->gameObject()->SetActive(false);
    carController->Speed = 50;
    frames(60);
    EXPECT_EQ(shake->Speed, 100);
    shake->CollisionAnimation();
    EXPECT_EQ(shake->ShakeIntensity, 2);
    EXPECT_FALSE(Logger::contains("timed sequence"));
    shake->gameObject()->SetActive(true);
    frames(55);
    EXPECT_EQ(shake->Speed, 50);
}

// Whatever enters a crash trigger reaches the camera's shake found when the trigger started.
TEST_F(CarCameraTest, ACrashTriggerShakesTheCamera) {
    build();
    carController->Speed = 100;
    frames(55);
    BoxCollider* wall = box("Wall", {20, 1, 0}, {2, 2, 2}, true);
    auto* crash = wall->gameObject()->AddComponent<CrashSound>();
    frames(1);
    EXPECT_EQ(crash->CamShake.get(), shake);
    GameObject* ball = object("Ball", {20, 6, 0});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<RigidBody>();
    for (int i = 0; i < 100 && shake->ShakeIntensity == 2; ++i) frames(1);
    EXPECT_FLOAT_EQ(shake->ShakeIntensity, 0.2f);
    EXPECT_FLOAT_EQ(shake->SmoothAmount, 2);
}

}  // namespace
}  // namespace eng::testing
