/*
 * Steps a physics world by hand and compares bodies with values worked out on paper. The
 * arithmetic assumes a fixed step of 0.02 seconds, gravity of 9.81 and an integrator that updates
 * velocity before position, so changing any of these shifts the expected numbers. Tests build
 * their objects with the fixture's helpers, change them by code, then advance with steps or
 * seconds before reading transforms, velocities, ray hits or trigger logs. Some values are read
 * before stepping on purpose, to separate what acts at once from what waits for the next step.
 */
#include "tests/physics/physics_fixture.h"

namespace eng::testing {
namespace {

class RigidBodyTest : public PhysicsTest {};

TEST_F(RigidBodyTest, FallsAndComesToRestOnTheGround) {
    ground();
    auto* crate = box("Crate", {0, 3, 0}, Vector3::one());
    auto* rb = body(crate, 10);
    // Ten steps are 0.2 seconds, enough for about -1.96 units per second, well past the -1 asked
    // for below.
    steps(10);
    EXPECT_LT(crate->transform()->position().y, 3.0f);
    EXPECT_LT(rb->velocity().y, -1.0f);
    seconds(3);
    // A unit cube resting on ground at height 0 has its centre at 0.5. The 2.5 unit drop takes
    // about 0.7 seconds, which leaves the rest of the 3 seconds for settling.
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.02f);
    EXPECT_NEAR(rb->velocity().magnitude(), 0.0f, 0.05f);
}

TEST_F(RigidBodyTest, WithoutGravityItKeepsItsSpeed) {
    auto* ball = object("Ball", {0, 5, 0})->AddComponent<SphereCollider>();
    auto* rb = body(ball);
    rb->setUseGravity(false);
    rb->setVelocity({1, 0, 0});
    seconds(1);
    // One unit per second for one second moves it from x 0 to 1, and the unchanged height shows
    // that gravity is off.
    expectNear(ball->transform()->position(), {1, 5, 0}, 0.01f);
}

TEST_F(RigidBodyTest, KinematicThenDynamicAgainStartsFromRest) {
    auto* crate = box("Crate", {0, 50, 0}, Vector3::one());
    auto* rb = body(crate);
    rb->setVelocity({3, 0, 0});
    rb->setAngularVelocity({0, 2, 0});
    seconds(0.5f);
    // Makes sure there is real speed to lose, about -4.9 by now; otherwise the zero checks below
    // would prove nothing.
    ASSERT_LT(rb->velocity().y, -3.0f);
    Vector3 at = crate->transform()->position();
    // Both switches happen with no step between them, so the speed must be dropped by the switch
    // itself and not by a simulated kinematic step.
    rb->setIsKinematic(true);
    rb->setIsKinematic(false);
    expectNear(rb->velocity(), Vector3::zero());
    expectNear(rb->angularVelocity(), Vector3::zero());
    steps(1);
    // one step of free fall from rest, straight down
    EXPECT_NEAR(crate->transform()->position().x, at.x, 1e-4f);
    // One step from rest gives -0.1962. Any speed kept from before the switch would show here or
    // in the sideways position.
    EXPECT_NEAR(rb->velocity().y, -9.81f * 0.02f, 1e-3f);
}

TEST_F(RigidBodyTest, KinematicBodyFollowsItsObjectAndPushesWhatItMeets) {
    ground();
    auto* pusher = box("Pusher", {-2, 0.5f, 0}, Vector3::one());
    body(pusher)->setIsKinematic(true);
    auto* crate = box("Crate", {0, 0.5f, 0}, Vector3::one());
    body(crate, 1);
    // Lets the crate settle on the ground before the pusher reaches it.
    steps(20);
    for (int i = 0; i < 50; ++i) {
        // Moves 0.04 per step, or 2 units per second: 50 steps take the pusher from -2 to 0.
        // Touching cubes have centres 1 apart, so the crate should end near or beyond x 1.
        pusher->transform()->Translate({0.04f, 0, 0}, true);
        steps(1);
    }
    EXPECT_NEAR(pusher->transform()->position().x, 0, 1e-4f);  // nothing moves it back
    EXPECT_GT(crate->transform()->position().x, 0.9f);         // pushed ahead of it
    RaycastHit hit;
    // The ray goes down at x 0, where the pusher now is. The crate's near face is beyond 0.4, so a
    // hit on the pusher shows that its collider followed the transform.
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, pusher);
}

TEST_F(RigidBodyTest, MovePositionGlidesAKinematicBodyOverOneStep) {
    auto* lift = box("Lift", {0, 0, 0}, Vector3::one());
    auto* rb = body(lift);
    rb->setIsKinematic(true);
    rb->MovePosition({0, 1, 0});
    rb->MoveRotation(Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(lift->transform()->position(), Vector3::zero());  // not before the step
    steps(1);
    expectNear(lift->transform()->position(), {0, 1, 0});
    EXPECT_NEAR(lift->transform()->eulerAngles().y, 90, 1e-2f);
    // The move of 1 unit in one 0.02 second step counts as 50 units per second.
    EXPECT_NEAR(rb->velocity().y, 1 / 0.02f, 0.01f);  // what it pushes feels that speed
    // With no new target the body stays put, and its reported speed must fall back to zero instead
    // of lingering.
    steps(1);
    expectNear(rb->velocity(), Vector3::zero());
}

TEST_F(RigidBodyTest, MovingAFallingBodyByCodeTeleportsItAndKeepsItsSpeed) {
    auto* crate = box("Crate", {0, 50, 0}, Vector3::one());
    auto* rb = body(crate);
    seconds(1);
    Vector3 v = rb->velocity();
    crate->transform()->setPosition({10, 80, 10});
    steps(1);
    Vector3 p = crate->transform()->position();
    EXPECT_NEAR(p.x, 10, 1e-3f);
    EXPECT_NEAR(p.z, 10, 1e-3f);
    // Velocity is updated first and the new one moves the body. With v.y near -9.81, it becomes
    // about -10.006 and the height 79.7999; moving by the old velocity would give 79.8038, outside
    // the tolerance.
    EXPECT_NEAR(p.y, 80 + (v.y - 9.81f * 0.02f) * 0.02f, 1e-3f);
    EXPECT_NEAR(rb->velocity().y, v.y - 9.81f * 0.02f, 1e-3f);
    RaycastHit hit;
    // Queries must see the collider at its new place as well, not just the transform.
    ASSERT_TRUE(Physics::Raycast({10, 100, 10}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, crate);
}

// Each row: the constraint, a push and a spin, and the velocity and spin that are left.
struct ConstraintCase {
    // Becomes the ending of the generated test's name, so it has to be unique and made of letters
    // and digits, as GoogleTest requires.
    const char* name;
    // A mask of RigidBodyConstraints bits; 0 freezes nothing.
    unsigned constraints;
    Vector3 expectVelocity, expectSpin;
};

class Constraints : public RigidBodyTest, public ::testing::WithParamInterface<ConstraintCase> {};

TEST_P(Constraints, FrozenAxesStayPut) {
    const auto& c = GetParam();
    auto* crate = box("Crate", {0, 10, 0}, Vector3::one());
    auto* rb = body(crate);
    // Gravity and angular drag are taken out so that the push and spin put in are what should
    // remain a second later on the free axes.
    rb->setUseGravity(false);
    rb->setAngularDrag(0);
    rb->setConstraints(c.constraints);
    rb->AddForce({1, 2, 3}, ForceMode::VelocityChange);
    rb->AddTorque({0.5f, 0.5f, 0.5f}, ForceMode::VelocityChange);
    seconds(1);
    expectNear(rb->velocity(), c.expectVelocity, 0.02f);
    expectNear(rb->angularVelocity(), c.expectSpin, 0.02f);
    Vector3 p = crate->transform()->position();
    // After one second the distance moved equals the velocity: the "None" row ends at {1, 12, 3},
    // and a frozen axis keeps its starting coordinate.
    expectNear(p, Vector3{0, 10, 0} + c.expectVelocity, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    RigidBody, Constraints,
    ::testing::Values(
        ConstraintCase{"None", 0, {1, 2, 3}, {0.5f, 0.5f, 0.5f}},
        ConstraintCase{"FreezePositionZ",
                       RigidBodyConstraints::FreezePositionZ,
                       {1, 2, 0},
                       {0.5f, 0.5f, 0.5f}},
        ConstraintCase{
            "FreezePosition", RigidBodyConstraints::FreezePosition, {0, 0, 0}, {0.5f, 0.5f, 0.5f}},
        ConstraintCase{
            "FreezeRotation", RigidBodyConstraints::FreezeRotation, {1, 2, 3}, {0, 0, 0}},
        ConstraintCase{
            "FreezeRotationY", RigidBodyConstraints::FreezeRotationY, {1, 2, 3}, {0.5f, 0, 0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RigidBodyTest, DragStopsABody) {
    auto* crate = box("Crate", {0, 10, 0}, Vector3::one());
    auto* rb = body(crate);
    rb->setUseGravity(false);
    rb->setVelocity({10, 0, 0});
    rb->setDrag(1);
    steps(1);
    // Drag scales the speed by 1 - drag * step, here 10 * 0.98 = 9.8. An exponential decay would
    // give about 9.802 and miss the tolerance.
    EXPECT_NEAR(rb->velocity().x, 10 * (1 - 1 * 0.02f), 1e-3f);
    // The same formula would give a factor of 1 - 100 * 0.02 = -1 and throw the body backwards, so
    // the factor has to stop at zero.
    rb->setDrag(100);
    steps(1);
    EXPECT_NEAR(rb->velocity().x, 0, 1e-4f);
}

TEST_F(RigidBodyTest, ForcesActOverTheNextStepImpulsesAtOnce) {
    auto* crate = box("Crate", {0, 10, 0}, Vector3::one());
    auto* rb = body(crate, 2);
    rb->setUseGravity(false);
    rb->AddForce({0, 0, 100});  // 50 m/s² for one step
    // A plain force is stored until the next step, so nothing has changed yet. That step then adds
    // 50 * 0.02 = 1 unit per second.
    expectNear(rb->velocity(), Vector3::zero());
    steps(1);
    EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-3f);
    steps(1);
    EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-3f);  // spent
    rb->AddForce({4, 0, 0}, ForceMode::Impulse);
    // An impulse acts without a step: 4 divided by the mass of 2 gives 2.
    EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-4f);
    rb->setIsKinematic(true);
    // A kinematic body ignores the impulse, and the switch has already cleared the speed it had
    // along x and z.
    rb->AddForce({4, 0, 0}, ForceMode::Impulse);
    expectNear(rb->velocity(), Vector3::zero());
}

TEST_F(RigidBodyTest, BadValuesAreRefusedWithAWarning) {
    auto* rb = body(box("Crate", {0, 0, 0}, Vector3::one()), 5);
    Logger::clear();
    rb->setMass(0);
    rb->setMass(-1);
    rb->setDrag(-1);
    // NaN has to be turned away at the setter, because it would spread through later arithmetic on
    // the body.
    rb->setVelocity({NAN, 0, 0});
    EXPECT_EQ(rb->mass(), 5);
    EXPECT_EQ(rb->drag(), 0);
    expectNear(rb->velocity(), Vector3::zero());
    // One warning each for 0 and -1; the text leaves out those about drag or velocity.
    EXPECT_EQ(Logger::count("mass must be above 0"), 2);
}

TEST_F(RigidBodyTest, NoStepsWhileTheTimeScaleIsZero) {
    auto* crate = box("Crate", {0, 10, 0}, Vector3::one());
    body(crate);
    std::vector<std::string> log;
    auto* zone = box("Zone", {0, 10, 0}, {3, 3, 3}, true);
    zone->gameObject()->AddComponent<TriggerLog>()->log = &log;
    steps(2);
    // Proves that the zone does report while time runs, which gives the empty log further down its
    // meaning.
    ASSERT_FALSE(log.empty());
    Time::setTimeScale(0);
    log.clear();
    Vector3 at = crate->transform()->position();
    std::uint64_t fixed = Time::fixedStepCount();
    // Frames keep running while the time scale is zero, yet none of the 60 may cause a fixed step,
    // a movement or a trigger event.
    Engine::runFrames(60);
    EXPECT_EQ(Time::fixedStepCount(), fixed);
    EXPECT_EQ(crate->transform()->position(), at);
    EXPECT_TRUE(log.empty());
    Time::setTimeScale(1);
    steps(1);
    EXPECT_LT(crate->transform()->position().y, at.y);
}

TEST_F(RigidBodyTest, LayersThatIgnoreEachOtherPassThrough) {
    // The ground is on layer 9 and A on layer 8, so that pair is ignored. B keeps its default
    // layer and shows that the ground still holds others up.
    ground()->gameObject()->layer = 9;
    auto* a = box("A", {-2, 2, 0}, Vector3::one());
    a->gameObject()->layer = 8;
    body(a);
    auto* b = box("B", {2, 2, 0}, Vector3::one());
    body(b);
    Physics::IgnoreLayerCollision(8, 9);
    // Asked in the opposite order from how it was set: the pair is symmetric.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    seconds(2);
    // Two seconds of free fall from height 2 end near -17.6, far below the ground.
    EXPECT_LT(a->transform()->position().y, -5.0f);
    EXPECT_NEAR(b->transform()->position().y, 0.5f, 0.02f);
    EXPECT_THROW(Physics::IgnoreLayerCollision(32, 0), std::invalid_argument);
}

TEST_F(RigidBodyTest, ChildCollidersMoveWithTheirBody) {
    ground();
    GameObject* car = object("Car", {0, 2, 0});
    auto* rb = car->AddComponent<RigidBody>();
    rb->setMass(100);
    auto* left = box("Left", {-1, 2, 0}, {1, 1, 1}, false, car->transform());
    box("Right", {1, 2, 0}, {1, 1, 1}, false, car->transform());
    seconds(2);
    // The car has no collider itself. Its children share its height, so it rests at 0.5, where the
    // unit cubes touch the ground.
    EXPECT_NEAR(car->transform()->position().y, 0.5f, 0.02f);
    EXPECT_EQ(left->attachedRigidBody(), rb);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-1, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, left);
    // The hit names the child's collider but the parent's body.
    EXPECT_EQ(hit.rigidbody, rb);
    EXPECT_NEAR(hit.point.y, 1.0f, 0.02f);
    // without its body the collider stays where it is
    rb->setEnabled(false);
    seconds(0.5f);
    EXPECT_EQ(left->attachedRigidBody(), nullptr);
    ASSERT_TRUE(Physics::Raycast({-1, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, left);
}

// A spinning body's child colliders are where their transforms say, also under a parent
// stretched along one axis, where the turn moves them against the body.
TEST_F(RigidBodyTest, ASpinningBodysChildCollidersStayWithTheirTransforms) {
    for (Vector3 stretch : {Vector3{1, 1, 1}, Vector3{2, 1, 1}}) {
        SCOPED_TRACE(stretch.x);
        GameObject* holder = object("Holder", {0, 0, 0});
        holder->transform()->setLocalScale(stretch);
        GameObject* spinner = object("Spinner", {0, 0, 0}, holder->transform());
        auto* rb = spinner->AddComponent<RigidBody>();
        rb->setUseGravity(false);
        auto* arm = box("Arm", {0, 0, 0}, {0.2f, 0.2f, 0.2f}, false, spinner->transform());
        // Set in the spinner's own space, so the holder's stretch applies: with a scale of 2 the
        // arm starts 3 units from the centre and comes closer as it turns.
        arm->transform()->setLocalPosition({1.5f, 0, 0});
        auto* tip = box("Tip", {0, 0, 0}, {0.2f, 0.2f, 0.2f}, true, spinner->transform());
        tip->transform()->setLocalPosition({0, 0, 1.5f});
        rb->setAngularVelocity({0, 1, 0});
        // Ten steps at about 1 radian per second turn the body by some 0.2 radians, so four rounds
        // check it at different angles up to about 46 degrees.
        for (int i = 0; i < 4; ++i) {
            steps(10);
            for (BoxCollider* c : {arm, tip}) {
                const Vector3 at = c->transform()->position();
                RaycastHit hit;
                // The last argument includes triggers, which the tip needs to be hit.
                ASSERT_TRUE(Physics::Raycast(at + Vector3{0, 5, 0}, {0, -1, 0}, hit, 10,
                                             Physics::kDefaultRaycastLayers, true))
                    << c->gameObject()->name << " after " << (i + 1) * 10 << " steps";
                EXPECT_EQ(hit.collider, c);
            }
        }
        // This holder must be gone before the next round builds at the same spot, where its
        // colliders could answer the rays.
        Destroy(holder);
        steps(1);
    }
}

}  // namespace
}  // namespace eng::testing

namespace eng::testing {
namespace {

// Objects carried across a load share the world of whatever scene is loaded.
TEST_F(RigidBodyTest, CarriedOverBodiesLandInTheNextSceneAndLeaveTheOldOnesTriggers) {
    std::vector<std::string> log;
    // The next scene holds nothing but a ground with its top at height 0, so whatever lands on it
    // was carried over.
    SceneManager::registerScene({"Next", 7, {}, [](Scene&) {
                                     box("NextGround", {0, -0.5f, 0}, {50, 1, 50});
                                 }});
    auto* zone = box("OldZone", {0, 3, 0}, {4, 4, 4}, true);
    zone->gameObject()->AddComponent<TriggerLog>()->log = &log;
    auto* crate = box("Crate", {0, 3, 0}, Vector3::one());
    auto* rb = body(crate);
    // Without gravity the crate stays inside the zone until the load, so the exit can come from
    // nothing but the zone going away.
    rb->setUseGravity(false);
    crate->gameObject()->AddComponent<TriggerLog>()->log = &log;
    DontDestroyOnLoad(crate->gameObject());
    steps(2);
    ASSERT_FALSE(log.empty());
    // Drops the enter events so that the exact comparison below covers just what the load causes.
    log.clear();
    SceneManager::LoadScene("Next");
    steps(1);
    // Exactly one event: the crate hears that it left the zone, and the zone, destroyed with its
    // scene, reports nothing of its own.
    EXPECT_EQ(log, (std::vector<std::string>{"Crate:Exit:OldZone"}));
    rb->setUseGravity(true);
    seconds(2);
    // Coming to rest at 0.5 shows that the carried body collides with the new scene's ground.
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.02f);
    // Takes "Next" out again so that later tests do not find it registered.
    SceneManager::clearRegistry();
}

}  // namespace
}  // namespace eng::testing
