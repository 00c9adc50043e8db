/*
 * Tests the small components around a driven car: speed, pitch and lights, key driving, a seated
 * figure's steering and grips, the switch to touch controls and crash sounds. Most tests walk a
 * table of cases, resetting the engine for each, building a small object graph, setting an input
 * or a velocity, running some frames and reading the component's fields. Objects are built
 * inactive where a component needs its fields in place before it wakes. Since Engine::reset()
 * discards the objects, pointers from one case must not be used in the next. The last test loads
 * the same components from scene JSON and checks the error for a wrong reference.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/random.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_file.h"
#include "platform/render/animator.h"
#include "platform/render/light.h"
#include "platform/services/services.h"
#include "platform/ui/widgets.h"
#include "platform/vehicles/vehicle_controller.h"
#include "tests/physics/physics_fixture.h"
#include "world/crash_sound.h"
#include "world/dashboard.h"
#include "world/drive_controls_check.h"
#include "world/ik_driver.h"
#include "world/key_car_controller.h"
#include "world/smart_car_controller.h"

using namespace eng;
using namespace gearloft;
using eng::testing::expectNear;

namespace {

// Frames and physics steps come from the base fixture; this class adds the clean-up for the static
// settings that the tests here change.
class GlueTest : public eng::testing::PhysicsTest {
protected:
    // The platform override, the controller type and the random state are static, so a test that
    // ended early on a failed assertion would otherwise pass them on to the next one.
    void TearDown() override {
        PhysicsTest::TearDown();
        Application::setPlatformOverride(std::nullopt);
        VehicleController::setControllerType(ControllerType::Keyboard);
        Random::reset();
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Angle in degrees between a transform's local rotation and the given Euler angles.
    static float offBy(const Transform* t, Vector3 euler) {
        // Comparing rotations by the angle between them avoids the ambiguity of Euler angles: -90
        // and 270 about z are the same pose and give 0 here.
        return Quaternion::Angle(t->localRotation(), Quaternion::Euler(euler));
    }
};

// ---- SmartCarController and its dashboard -----------------------------------------------------

// A body with no shape and no gravity, so it keeps the velocity it is given.
struct Coaster {
    // Plain pointers to objects the engine owns, valid until the next Engine::reset().
    GameObject* car;
    RigidBody* rb;
    SmartCarController* controller;
    AudioSource* engine;
    Text* label;
};

Coaster coaster() {
    // The car stays inactive until its clip and the dashboard's references are set, so the
    // components wake with everything in place. The source's clip and loop flag are left alone, as
    // setting them is the controller's work.
    Coaster c{};
    c.car = Engine::createObject("Car");
    c.car->SetActive(false);
    c.rb = c.car->AddComponent<RigidBody>();
    c.rb->setUseGravity(false);
    c.engine = c.car->AddComponent<AudioSource>();
    c.controller = c.car->AddComponent<SmartCarController>();
    c.controller->EngineSound = AudioClip::Create("EngineLoop", 2);
    c.label = Engine::createObject("Speed")->AddComponent<Text>();
    auto* dash = Engine::createObject("Dash")->AddComponent<UIdashboard>();
    dash->controller = c.controller;
    dash->speed = c.label;
    c.car->SetActive(true);
    return c;
}

// The float velocity whose km/h, as the car works it out, is `kmh`: exactly, where one is.
float velocityFor(float kmh) {
    // kmh / 3.6f is rounded, so multiplying it back may miss kmh by a little. The loop moves v one
    // representable float at a time towards the value that hits it. Where no float does, it ends
    // after 64 steps with a neighbour of the right value, which is close enough for speeds that
    // are not halves.
    float v = kmh / 3.6f;
    for (int i = 0; i < 64 && v * 3.6f != kmh; ++i)
        v = std::nextafter(v, v * 3.6f < kmh ? INFINITY : -INFINITY);
    return v;
}

TEST_F(GlueTest, SpeedIsWholeKmhWithHalvesToEvenAndPitchFollowsIt) {
    struct Case {
        float kmh, multiplier;
        float speed, pitch;
    };
    // 12.5 and 13.5 together pin the rounding: always down would give 12 and 13, halves away from
    // zero 13 and 14, and only halves to even give 12 and 14. RPM is the speed times 0.01, and the
    // pitch is RPM times the multiplier, held between 0.5 and 2. At 12 km/h that is 0.12, raised
    // to 0.5; at 300 with multiplier 2 it is 6, lowered to 2.
    const Case cases[] = {
        {12.5f, 1, 12, 0.5f},    // half to the even neighbour, below
        {13.5f, 1, 14, 0.5f},    // and above
        {12.6f, 1, 13, 0.5f},    // not a half: the nearest
        {0, 1, 0, 0.5f},         // standing still: the lowest pitch
        {120, 1, 120, 1.2f},     // between the bounds: RPM itself
        {100, 1.5f, 100, 1.5f},  // an engine level's multiplier
        {200, 1, 200, 2},        // the highest pitch
        {300, 2, 300, 2},        // and no higher
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} km/h x {}", c.kmh, c.multiplier));
        // Drops the previous case's car and dashboard, so just one of each is running.
        Engine::reset();
        Coaster car = coaster();
        car.controller->PerformanceMultiplier = c.multiplier;
        const float v = velocityFor(c.kmh);
        // A half must be met exactly to show which way it rounds.
        if (c.kmh - std::floor(c.kmh) == 0.5f) {
            // Fatal, because with a product slightly off the half the case would pass or fail
            // without testing the tie.
            ASSERT_EQ(v * 3.6f, c.kmh);
        }
        car.rb->setVelocity({v, 0, 0});
        frames(3);
        EXPECT_EQ(car.controller->Speed, c.speed);
        // RPM follows the rounded speed, not the velocity: at 12.6 km/h it is 0.13.
        EXPECT_FLOAT_EQ(car.controller->RPM, c.speed * 0.01f);
        EXPECT_FLOAT_EQ(car.engine->pitch, c.pitch);
        EXPECT_EQ(car.label->text, fmt::format("{} Km/h", c.speed));
        EXPECT_FALSE(car.controller->isReversed);
    }
}

// coaster() sets neither the loop flag nor the clip on the source, so both have to come from the
// controller's start, as do its references to the body and the source.
TEST_F(GlueTest, StartPlaysTheEngineLoopOnItsOwnSource) {
    Coaster car = coaster();
    frame();
    EXPECT_EQ(car.controller->rigid.get(), car.rb);
    EXPECT_EQ(car.controller->source.get(), car.engine);
    EXPECT_TRUE(car.engine->loop);
    EXPECT_TRUE(car.engine->isPlaying());
    ASSERT_TRUE(car.engine->clip);
    EXPECT_EQ(car.engine->clip->name, "EngineLoop");
}

// The car is turned 90 degrees, so its forward axis is world +x. Speed along world -z is then
// sideways for it, and a check made on the world axis would wrongly report reversing in the last
// case.
TEST_F(GlueTest, ReversedOnlyWhenBackingUpFasterThanOneUnitInItsOwnFrame) {
    struct Case {
        Vector3 velocity;
        bool reversed;
    };
    // The car faces world +x.
    const Case cases[] = {
        {{-2, 0, 0}, true},
        {{-0.9f, 0, 0}, false},
        {{2, 0, 0}, false},
        {{0, 0, -5}, false},  // sideways for the car
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {} {}", c.velocity.x, c.velocity.y, c.velocity.z));
        Engine::reset();
        Coaster car = coaster();
        car.car->transform()->setRotation(Quaternion::Euler(0, 90, 0));
        car.rb->setVelocity(c.velocity);
        frames(2);
        EXPECT_EQ(car.controller->isReversed, c.reversed);
    }
}

TEST_F(GlueTest, BrakeLightsFollowThePedalAndStayWhenItIsReleased) {
    Coaster car = coaster();
    auto* left = Engine::createObject("BrakeL")->AddComponent<Light>();
    auto* right = Engine::createObject("BrakeR")->AddComponent<Light>();
    // An empty slot in the list is passed over.
    car.controller->BrakeLights = {left, nullptr, right};
    // Starting at 1, a value the controller does not set, makes "unchanged" distinguishable from
    // both off (0) and on (5).
    left->intensity = right->intensity = 1;
    frame();
    EXPECT_EQ(left->intensity, 1) << "no pedal, no change";

    struct Step {
        std::optional<float> pedal;  // nullopt: released
        float intensity;
    };
    // A negative pedal gives 5 and a positive one 0, whatever its size: -0.2 lights them as
    // brightly as -1. A released axis keeps the last state, which is why each release is tested
    // after both an on and an off.
    const Step script[] = {{-1, 5}, {std::nullopt, 5}, {0.5f, 0}, {std::nullopt, 0}, {-0.2f, 5}};
    for (const Step& s : script) {
        if (s.pedal)
            Input::holdAxis("Vertical", *s.pedal);
        else
            Input::releaseAxis("Vertical");
        frames(2);
        EXPECT_EQ(left->intensity, s.intensity);
        EXPECT_EQ(right->intensity, s.intensity);
    }
}

// A car on the ground: front axle steered, rear axle driven, a rim under each wheel.
class SmartCarDriveTest : public GlueTest {
protected:
    GameObject* car = nullptr;
    SmartCarController* controller = nullptr;
    std::vector<WheelCollider*> wheels;  // front left, front right, rear left, rear right
    std::vector<Transform*> rims;

    // The whole car is assembled while inactive, since the body, wheels and axle list have to be
    // complete when the controller wakes.
    void SetUp() override {
        GlueTest::SetUp();
        ground();
        car = object("Car", {0, 1, 0});
        car->SetActive(false);
        car->AddComponent<RigidBody>()->setMass(800);
        box("Body", {0, 1, 0}, {1.6f, 0.5f, 3.6f}, false, car->transform());
        for (Vector3 at : {Vector3{-0.8f, 0.9f, 1.3f}, Vector3{0.8f, 0.9f, 1.3f},
                           Vector3{-0.8f, 0.9f, -1.3f}, Vector3{0.8f, 0.9f, -1.3f}}) {
            auto* w = object("Wheel", at, car->transform())->AddComponent<WheelCollider>();
            w->radius = 0.35f;
            wheels.push_back(w);
            // The rim starts a metre above its wheel on purpose: it can match the wheel's pose in
            // the test only if the controller has moved it there.
            rims.push_back(object("Rim", at + Vector3{0, 1, 0}, w->transform())->transform());
        }
        controller = car->AddComponent<SmartCarController>();
        controller->maxMotorTorque = 400;
        controller->maxSteeringAngle = 30;
        AxleInfo front, rear;
        front.leftWheel = wheels[0];
        front.rightWheel = wheels[1];
        front.steering = true;
        rear.leftWheel = wheels[2];
        rear.rightWheel = wheels[3];
        rear.motor = true;
        // The axles are copied into the list, so their wheels and flags have to be set before this
        // line.
        controller->axleInfos = {front, rear};
        car->SetActive(true);
        // The car is created above the ground and needs this time to drop onto its springs and
        // come to rest.
        seconds(1.5f);
    }
};

TEST_F(SmartCarDriveTest, AxesSteerTheSteeredAxleAndDriveTheDrivenOne) {
    Input::holdAxis("Horizontal", 0.5f);
    // Half the axis times the maximum of 30 degrees gives the 15 expected for the two front
    // wheels; the rear ones stay at 0 because their axle has no steering flag.
    steps(15);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wheels[i]->steerAngle, i < 2 ? 15 : 0);
        EXPECT_EQ(wheels[i]->motorTorque, 0);
        // The rim takes the pose before the step and the wheel rests on its springs, which
        // still stir by millimetres a step; the rim started a metre away.
        Vector3 p;
        Quaternion q;
        wheels[i]->GetWorldPose(p, q);
        expectNear(rims[i]->position(), p, 1e-2f);
        EXPECT_LT(Quaternion::Angle(rims[i]->rotation(), q), 0.5f);
    }
    // The axle turns about the car's up, its right end towards the back: a right turn.
    const Vector3 axle = rims[0]->right(), carRight = car->transform()->right();
    // The arc cosine gives the size of the turn but not its side, so the sign is checked
    // separately by the next line.
    EXPECT_NEAR(std::acos(Vector3::Dot(axle, carRight)) * Mathf::Rad2Deg, 15, 0.5f);
    EXPECT_LT(Vector3::Dot(axle, car->transform()->forward()), 0);

    Input::holdAxis("Vertical", 1);
    seconds(2);
    // Each driven wheel gets the full 400; it is not shared between the two.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(wheels[i]->motorTorque, i < 2 ? 0 : 400);
    Vector3 at = car->transform()->position();
    EXPECT_GT(at.z, 1.0f);
    EXPECT_GT(at.x, 0.05f) << "a positive steer turns right";
    // The axis works both ways: -1 times 400 is -400. Two steps are enough because the torque is
    // set directly from the axis and does not wait for the car to slow down.
    Input::holdAxis("Vertical", -1);
    steps(2);
    EXPECT_EQ(wheels[2]->motorTorque, -400);
}

// ---- CarController -----------------------------------------------------------------------------

TEST_F(GlueTest, KeyCarMovesAndTurnsOnceAFramePerHeldKey) {
    // Three frames at 0.3 make 0.9 units, and three at 2 degrees make 6, so a yaw of 90 becomes 84
    // or 96. The steps count frames and not seconds, so the distance depends on the frame rate. W
    // moves the toy against the direction it faces and S along it.
    struct Case {
        KeyCode key;
        Vector3 moved;  // in world space after three frames, the car facing world +x
        float yaw;      // degrees after three frames
    };
    // Step 0.1 + 0.2 a frame, turn 0.1 + 1.9 degrees a frame.
    const Case cases[] = {
        {KeyCode::W, {-0.9f, 0, 0}, 90},
        {KeyCode::S, {0.9f, 0, 0}, 90},
        {KeyCode::A, {0, 0, 0}, 84},
        {KeyCode::D, {0, 0, 0}, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(keyCodeName(c.key)));
        // Engine and input are both reset, so that neither the last toy nor a key still held
        // affects the next case.
        Engine::reset();
        Input::reset();
        GameObject* go = Engine::createObject("Toy");
        go->transform()->setRotation(Quaternion::Euler(0, 90, 0));
        auto* toy = go->AddComponent<CarController>();
        toy->TuningSpeed = 0.2f;
        toy->TuningBrake = 1.9f;
        toy->CarTorque = toy->TuningTorque = 50;  // neither moves it
        // One frame without a key gets the component started before the three counted frames
        // begin.
        frame();
        Input::pressKey(c.key);
        frames(3);
        expectNear(go->transform()->position(), c.moved, 1e-4f);
        EXPECT_NEAR(go->transform()->eulerAngles().y, c.yaw, 1e-3f);
        Input::releaseKey(c.key);
        // Nothing may move after the release: there is no coasting.
        frames(2);
        expectNear(go->transform()->position(), c.moved, 1e-4f);
    }
}

// ---- IKDriver ----------------------------------------------------------------------------------

// A car root with a steering wheel, hands parent and four grips, and a seated figure.
struct Cabin {
    // The figure is a child of the root, so its driver component and a vehicle controller on the
    // root sit on different objects. As with Coaster, the pointers last until the next reset.
    GameObject* root;
    GameObject* figure;
    IKDriver* driver;
    Animator* animator;
    Transform* wheel;
    Transform* hands;
    Transform* grips[4];  // left hand, right hand, left foot, right foot
};

Cabin cabin(bool withController = false) {
    Cabin c{};
    c.root = Engine::createObject("Car");
    // Kept inactive until the wheel, hands and grips are assigned, so the driver does not wake
    // with half of its references.
    c.root->SetActive(false);
    if (withController) c.root->AddComponent<VehicleController>();
    // Creates a named child at a position relative to its parent. SetParent is told not to keep
    // the world pose, and the local position is set after it.
    auto at = [&](const char* name, Vector3 p, Transform* parent) {
        GameObject* go = Engine::createObject(name);
        go->transform()->SetParent(parent, false);
        go->transform()->setLocalPosition(p);
        return go->transform();
    };
    c.wheel = at("SteeringWheel", {0, 1, 0.5f}, c.root->transform());
    c.hands = at("Hands", {0, 1, 0.5f}, c.root->transform());
    c.grips[0] = at("LeftGrip", {-0.2f, 0, 0}, c.hands);
    c.grips[1] = at("RightGrip", {0.2f, 0, 0}, c.hands);
    c.grips[2] = at("LeftPedal", {-0.1f, 0.2f, 1}, c.root->transform());
    c.grips[3] = at("RightPedal", {0.1f, 0.2f, 1}, c.root->transform());
    c.figure = at("Driver", {0, 0.5f, 0}, c.root->transform())->gameObject();
    c.animator = c.figure->AddComponent<Animator>();
    c.driver = c.figure->AddComponent<IKDriver>();
    c.driver->steeringWheel = c.wheel;
    c.driver->HandsParent = c.hands;
    c.driver->leftHandObj = c.grips[0];
    c.driver->rightHandObj = c.grips[1];
    c.driver->leftFootObj = c.grips[2];
    c.driver->rightFootObj = c.grips[3];
    // Full steering input turns the wheel by this many degrees, so an input of 1 means 90 and -0.5
    // means 45 the other way.
    c.driver->steeringWheelRotation = 90;
    c.root->SetActive(true);
    return c;
}

TEST_F(GlueTest, SteeringTurnsTheWheelAboutZAndAHandlebarAboutYTheOtherWay) {
    struct Case {
        bool quad;
        float input;
        Vector3 settled;
    };
    // A wheel goes to minus input times 90 about z, a handlebar to plus input times 90 about y.
    // The 15 degrees about x come from defaultSteering and have to survive the turn in both cases.
    const Case cases[] = {
        {false, 1, {15, 0, -90}},
        {true, 1, {15, 90, 0}},
        {false, -0.5f, {15, 0, 45}},
        {true, -0.5f, {15, -45, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("quad {} input {}", c.quad, c.input));
        Engine::reset();
        Cabin cab = cabin();
        cab.driver->IsThisQuadBike = c.quad;
        cab.driver->defaultSteering = {15, 0, 0};
        cab.driver->SteerInput = c.input;
        // Sixty frames are one second, many times the smoothing time of 0.07 s, so the wheel has
        // settled.
        frames(60);
        EXPECT_LT(offBy(cab.wheel, c.settled), 0.01f);
        EXPECT_LT(offBy(cab.hands, c.settled), 0.01f) << "the hands turn with the wheel";
        EXPECT_NEAR(cab.driver->SteeringRotationSpeed, 0, 0.5f);
        EXPECT_EQ(cab.driver->SteerInput, c.input) << "no vehicle controller to follow";
    }
}

TEST_F(GlueTest, SteeringSmoothsTowardsTheTargetWithoutOvershoot) {
    Cabin cab = cabin();
    cab.driver->SteerInput = 1;  // towards -90 about z
    // One frame of 1/60 s from rest, with a smoothing time of 0.07 s.
    frame();
    EXPECT_LT(offBy(cab.wheel, {0, 0, -7.5010f}), 0.01f);
    EXPECT_NEAR(cab.driver->SteeringRotationSpeed, -760.36f, 0.05f);
    frame();
    EXPECT_LT(offBy(cab.wheel, {0, 0, -22.2461f}), 0.01f);
    float last = 0;
    for (int i = 0; i < 40; ++i) {
        frame();
        // Euler angles are read back as 0 to 360, so -22 appears as 338; subtracting 360 restores
        // the sign. This works because the wheel has already left 0 when the loop starts.
        float z = cab.wheel->localEulerAngles().z - 360;
        EXPECT_LE(z, last + 1e-3f) << "frame " << i << ": it only closes in";
        EXPECT_GE(z, -90 - 1e-3f) << "frame " << i << ": never past the target";
        last = z;
    }

    // From 170 degrees to -170 the short way, through 180.
    cab.driver->steeringWheelRotation = 170;
    // Speed left from the first half would push the wheel on its own and hide which way the
    // smoothing chose.
    cab.driver->SteeringRotationSpeed = 0;
    cab.wheel->setLocalEulerAngles({0, 0, 170});
    frame();
    float z = cab.wheel->localEulerAngles().z;
    // Above 170 means it set off the short way; the long way would have brought it below.
    EXPECT_GT(z, 170);
    EXPECT_LT(z, 190);
    frames(60);
    EXPECT_LT(offBy(cab.wheel, {0, 0, -170}), 0.01f);
}

TEST_F(GlueTest, SmoothDampLandsOnTheGoalWhenAStepWouldPassIt) {
    struct Case {
        float current, goal, velocity, dt;
        float result, velocityAfter;
    };
    // The velocity goes in by reference and comes back changed. The first two moves differ in time
    // alone as far as safety goes: with dt = 0 the result must stay finite and at the start, while
    // 10000 units/s over 0.1 s would cover 1000 units and must stop at 10 with no speed left.
    const Case cases[] = {
        {0, 10, 0, 0, 0, 0},          // no time, no move
        {0, 10, 10000, 0.1f, 10, 0},  // would fly past: lands and stops
        {0, -10, -10000, 0.1f, -10, 0},
        {5, 5, -1, 0.02f, 5, 0},  // at the goal, moving away below it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} -> {} at {}", c.current, c.goal, c.velocity));
        // A copy, because the call writes to it and the cases are const.
        float v = c.velocity;
        EXPECT_FLOAT_EQ(IKDriver::SmoothDamp(c.current, c.goal, v, 0.07f, c.dt), c.result);
        EXPECT_FLOAT_EQ(v, c.velocityAfter);
    }
}

TEST_F(GlueTest, SteeringSkipsAnAnimalAndAFigureWithoutAWheel) {
    Cabin animal = cabin();
    animal.driver->isThisAnimal = true;
    animal.driver->SteerInput = 1;
    Cabin bare = cabin();
    // Only the driver's reference is cleared. The cabin still knows the transform, so the test can
    // check that neither the wheel nor the hands were turned.
    bare.driver->steeringWheel = nullptr;
    bare.driver->SteerInput = 1;
    frames(30);
    EXPECT_LT(offBy(animal.wheel, {0, 0, 0}), 1e-3f);
    EXPECT_LT(offBy(animal.hands, {0, 0, 0}), 1e-3f);
    EXPECT_LT(offBy(bare.wheel, {0, 0, 0}), 1e-3f);
    EXPECT_LT(offBy(bare.hands, {0, 0, 0}), 1e-3f);
}

TEST_F(GlueTest, TheCarsVehicleControllerGivesTheSteerInput) {
    Cabin cab = cabin(true);
    auto* vc = cab.root->GetComponent<VehicleController>();
    // The controller is allowed control before the first frame, so that the axis held later
    // reaches its steering.
    vc->AllowControl();
    cab.driver->SteerInput = 0.3f;  // the controller's word replaces this
    frame();
    EXPECT_EQ(cab.driver->_driveController.get(), vc);
    // Nothing is held yet, so the controller reports 0 and that replaces the 0.3 set by hand.
    EXPECT_EQ(cab.driver->SteerInput, 0);
    Input::holdAxis("Horizontal", 1);
    // One second gives the controller time to reach full steer and the wheel time to follow it.
    seconds(1);
    EXPECT_EQ(vc->steerInput(), 1);
    EXPECT_EQ(cab.driver->SteerInput, 1);
    EXPECT_LT(offBy(cab.wheel, {0, 0, -90}), 0.5f);
}

TEST_F(GlueTest, LimbsArePinnedToTheGripsWhileIkIsActive) {
    Cabin cab = cabin();
    cab.driver->ikActive = true;
    // One target is missing on purpose: the other three limbs must still be pinned, and this one
    // must keep a weight of 0.
    cab.driver->rightFootObj = nullptr;  // a pedal the scene left out
    frame();
    EXPECT_EQ(cab.driver->animator.get(), cab.animator);
    EXPECT_EQ(cab.driver->targetLeftHandIK.get(), cab.grips[0]);
    EXPECT_EQ(cab.driver->targetRightHandIK.get(), cab.grips[1]);
    EXPECT_EQ(cab.driver->targetLeftFootIK.get(), cab.grips[2]);
    EXPECT_EQ(cab.driver->targetRightFootIK.get(), nullptr);

    // The car moves and turns: the goals go with the grips.
    cab.root->transform()->SetPositionAndRotation({5, 0, -3}, Quaternion::Euler(0, 30, 0));
    frame();
    const std::pair<AvatarIKGoal, int> pinned[] = {
        {AvatarIKGoal::LeftHand, 0}, {AvatarIKGoal::RightHand, 1}, {AvatarIKGoal::LeftFoot, 2}};
    for (auto [goal, grip] : pinned) {
        SCOPED_TRACE(grip);
        const IKGoal& g = cab.animator->ikGoal(goal);
        EXPECT_EQ(g.positionWeight, 1);
        EXPECT_EQ(g.rotationWeight, 1);
        expectNear(g.position, cab.grips[grip]->position());
        EXPECT_LT(Quaternion::Angle(g.rotation, cab.grips[grip]->rotation()), 1e-2f);
    }
    EXPECT_EQ(cab.animator->ikGoal(AvatarIKGoal::RightFoot).positionWeight, 0);

    // Switching off has to clear the weights, not merely stop updating them, or the limbs would
    // stay at the last goals.
    cab.driver->ikActive = false;
    frame();
    for (AvatarIKGoal g : {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand, AvatarIKGoal::LeftFoot,
                           AvatarIKGoal::RightFoot}) {
        EXPECT_EQ(cab.animator->ikGoal(g).positionWeight, 0);
        EXPECT_EQ(cab.animator->ikGoal(g).rotationWeight, 0);
    }
    EXPECT_EQ(cab.animator->lookAtWeight(), 0);
}

// ---- CheckDriveControls ------------------------------------------------------------------------

TEST_F(GlueTest, OnlyPhonesSwitchToTouchControls) {
    struct Case {
        RuntimePlatform platform;
        ControllerType before, after;
    };
    // The two Linux rows start from different types to show that the choice is left alone, not set
    // to the keyboard. The phone rows end in touch from either start.
    const Case cases[] = {
        {RuntimePlatform::LinuxPlayer, ControllerType::Keyboard, ControllerType::Keyboard},
        {RuntimePlatform::LinuxPlayer, ControllerType::Gamepad, ControllerType::Gamepad},
        {RuntimePlatform::Android, ControllerType::Keyboard, ControllerType::Touch},
        {RuntimePlatform::IPhonePlayer, ControllerType::Gamepad, ControllerType::Touch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.platform));
        Engine::reset();
        // The override is in place before the component exists, so its first run sees the platform
        // of this case.
        Application::setPlatformOverride(c.platform);
        VehicleController::setControllerType(c.before);
        Engine::createObject("Controls")->AddComponent<CheckDriveControls>();
        // Adding the component changes nothing by itself; the switch happens in the frame below.
        EXPECT_EQ(VehicleController::controllerType(), c.before) << "not before it first runs";
        frame();
        EXPECT_EQ(VehicleController::controllerType(), c.after);
    }
    Application::setPlatformOverride(std::nullopt);
    // With the override gone the real platform is reported, so this line expects the tests to run
    // on Linux.
    EXPECT_EQ(Application::platform(), RuntimePlatform::LinuxPlayer);
    EXPECT_FALSE(Application::isMobilePlatform());
}

// ---- CrashSound --------------------------------------------------------------------------------

struct CountingShake : CollisionShake {
    int crashes = 0;
    // Counts the calls in place of an animation, so a test can tell one shake per crash from
    // several.
    void CollisionAnimation() override { ++crashes; }
};

class CrashTest : public GlueTest {
protected:
    // In the order Crash1 to Crash3; a drawn number is used as an index into this list.
    std::vector<std::shared_ptr<AudioClip>> clips;
    void SetUp() override {
        GlueTest::SetUp();
        for (const char* n : {"Crash1", "Crash2", "Crash3"})
            clips.push_back(AudioClip::Create(n, 1));
    }
    // A wall with the crash sound on its trigger, and a car parked well away from it.
    CrashSound* wall(bool useShake, bool withClips) {
        BoxCollider* zone = box("Wall", {0, 0, 0}, {2, 2, 2}, true);
        // Inactive while it is being set up, so UseShake and the clips are in place before the
        // crash sound wakes. Without `withClips` the list stays empty.
        zone->gameObject()->SetActive(false);
        zone->gameObject()->AddComponent<AudioSource>();
        auto* crash = zone->gameObject()->AddComponent<CrashSound>();
        crash->UseShake = useShake;
        if (withClips) crash->crashs = clips;
        zone->gameObject()->SetActive(true);
        return crash;
    }
    Transform* car() {
        BoxCollider* c = box("Car", {10, 0, 0}, Vector3::one());
        // Kinematic, so it stays where a test puts it and gravity does not pull it out of the
        // zone. At x = 10 its edge is at 9.5, far from the wall's at 1.
        body(c)->setIsKinematic(true);
        return c->transform();
    }
};

TEST_F(CrashTest, EachCrashPlaysADrawnClipAndShakesTheCamera) {
    auto* shake = Engine::createObject("Shake")->AddComponent<CountingShake>();
    CrashSound* crash = wall(true, true);
    Transform* c = car();
    // Lets the crash sound start and find the shake and its source before anything touches the
    // wall.
    steps(2);
    EXPECT_EQ(crash->CamShake.get(), shake);
    EXPECT_EQ(crash->source.get(), crash->GetComponent<AudioSource>());

    // Seeding twice with the same number gives the expected draws first and the same draws again
    // for the crashes. This holds while a crash takes exactly one draw from 0 to 2 and nothing
    // else draws in the loop.
    Random::InitState(1234);
    std::vector<int> expected;
    for (int i = 0; i < 6; ++i) expected.push_back(Random::Range(0, 3));
    Random::InitState(1234);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        c->setPosition({0, 0, 0});
        steps(3);  // in, and staying in, plays once
        ASSERT_TRUE(crash->source->clip);
        EXPECT_EQ(crash->source->clip->name, clips[size_t(expected[size_t(i)])]->name);
        EXPECT_TRUE(crash->source->isPlaying());
        EXPECT_EQ(shake->crashes, i + 1);
        // The car has to leave the zone, as the next crash fires on entering it again.
        c->setPosition({10, 0, 0});
        steps(2);
    }
}

TEST_F(CrashTest, ShakeOnlyWhenWantedAndThereAndSoundOnlyWithClips) {
    struct Case {
        bool useShake, shakeThere, withClips;
        int shakes;
        bool sound;
    };
    // One condition is missing per row: shaking not wanted, no shake in the scene, no clips. Sound
    // and shake are independent, so losing one must not stop the other.
    const Case cases[] = {
        {false, true, true, 0, true},
        {true, false, true, 0, true},
        {true, true, false, 1, false},  // no clips: a silent crash, still felt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            fmt::format("shake {} there {} clips {}", c.useShake, c.shakeThere, c.withClips));
        Engine::reset();
        // The log of played sounds is static and would still hold the previous case's crash.
        AudioSource::clearPlayedLog();
        CountingShake* shake = nullptr;
        if (c.shakeThere) shake = Engine::createObject("Shake")->AddComponent<CountingShake>();
        CrashSound* crash = wall(c.useShake, c.withClips);
        Transform* t = car();
        steps(2);
        t->setPosition({0, 0, 0});
        steps(2);
        // In the second case there is nothing to count; it is enough that a crash with UseShake
        // set and no shake present gets through.
        if (shake) {
            EXPECT_EQ(shake->crashes, c.shakes);
        }
        EXPECT_EQ(crash->source->isPlaying(), c.sound);
        EXPECT_EQ(AudioSource::playedLog().empty(), !c.sound);
    }
}

// ---- scene files -------------------------------------------------------------------------------

TEST_F(GlueTest, TheGlueReadsFromASceneFile) {
    // The scene names its clips, so they have to exist before it is loaded.
    AudioClip::Create("EngineLoop", 2);
    AudioClip::Create("Crash1", 1);
    const char* text = R"({"objects": [
      {"name": "Car", "components": [
        {"type": "RigidBody", "mass": 800},
        {"type": "SmartCarController", "maxMotorTorque": 350, "maxSteeringAngle": 25,
         "EngineSound": "EngineLoop", "PerformanceMultiplier": 1.5,
         "BrakeLights": [{"ref": "Car/Brake"}],
         "axleInfos": [{"leftWheel": {"ref": "Car/FL"}, "rightWheel": {"ref": "Car/FR"},
                        "steering": true},
                       {"leftWheel": {"ref": "Car/RL"}, "rightWheel": {"ref": "Car/RR"},
                        "motor": true}]},
        {"type": "CrashSound", "crashs": ["Crash1"], "UseShake": false}],
       "children": [
        {"name": "FL", "components": [{"type": "WheelCollider"}]},
        {"name": "FR", "components": [{"type": "WheelCollider"}]},
        {"name": "RL", "components": [{"type": "WheelCollider"}]},
        {"name": "RR", "components": [{"type": "WheelCollider"}]},
        {"name": "Brake", "components": [{"type": "Light"}]},
        {"name": "Wheel"},
        {"name": "Driver", "components": [
          {"type": "Animator"},
          {"type": "IKDriver", "IsThisQuadBike": true, "ikActive": true,
           "steeringWheelRotation": 120, "steeringWheel": {"ref": "Car/Wheel"},
           "defaultSteering": [10, 0, 0], "SteerInput": 0.5}]}]},
      {"name": "Toy", "components": [{"type": "CarController", "TuningSpeed": 2},
                                     {"type": "CheckDriveControls"}]},
      {"name": "Dash", "components": [{"type": "UIdashboard", "controller": {"ref": "Car"}}]}
    ]})";
    auto roots =
        loadObjects(nlohmann::json::parse(text), *Engine::activeScene(), "Glue.scene.json");
    // Called once the whole tree is loaded, on the roots that loadObjects returned.
    Engine::finishBuilding(roots);
    auto* car = roots[0]->GetComponent<SmartCarController>();
    ASSERT_TRUE(car);
    EXPECT_EQ(car->maxMotorTorque, 350);
    EXPECT_EQ(car->PerformanceMultiplier, 1.5f);
    ASSERT_EQ(car->axleInfos.size(), 2u);
    EXPECT_TRUE(car->axleInfos[0].steering);
    // The record leaves out "motor" for the first axle, so this checks that an omitted field is
    // false.
    EXPECT_FALSE(car->axleInfos[0].motor);
    EXPECT_EQ(car->axleInfos[1].rightWheel->gameObject()->name, "RR");
    ASSERT_EQ(car->BrakeLights.size(), 1u);
    EXPECT_EQ(car->EngineSound->name, "EngineLoop");
    auto* ik = roots[0]->transform()->Find("Driver")->gameObject()->GetComponent<IKDriver>();
    ASSERT_TRUE(ik);
    EXPECT_TRUE(ik->IsThisQuadBike);
    EXPECT_EQ(ik->steeringWheel->gameObject()->name, "Wheel");
    EXPECT_EQ(roots[1]->GetComponent<CarController>()->TuningSpeed, 2);
    // The record refers to the object "Car", and the reference ends up at the component of the
    // field's type on it.
    EXPECT_EQ(roots[2]->GetComponent<UIdashboard>()->controller.get(), car);
    EXPECT_EQ(roots[0]->GetComponent<CrashSound>()->crashs.at(0)->name, "Crash1");

    // A wheel that is not one is refused, naming the record's place.
    const char* bad = R"({"objects": [{"name": "Car", "components": [
        {"type": "SmartCarController", "axleInfos": [{"leftWheel": {"ref": "Car"}}]}]}]})";
    try {
        loadObjects(nlohmann::json::parse(bad), *Engine::activeScene(), "Bad.scene.json");
        // Reached only when loading did not throw, which is itself a failure.
        ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
        // The message leads to the spot from the outside in: source name, object, component and
        // field, index in the list, then the member. The whole text is compared, so a change of
        // wording has to be made here too.
        EXPECT_STREQ(e.what(),
                     "Bad.scene.json: Car > SmartCarController.axleInfos: [0]: leftWheel: object "
                     "\"Car\" has no WheelCollider");
    }
}

}  // namespace
