/*
 * Checks which trigger callbacks arrive, on which side and in what order. Handlers append lines of
 * the form receiver, event, other object to one shared log, and a test moves, hides or destroys
 * something, runs a step and compares the lines of that step. The query for current overlaps is
 * tested against the same pairs. The later tests use handlers that misbehave: they hide, destroy
 * or move the other object during the callbacks, or throw.
 */
#include "platform/core/log.h"
#include "tests/physics/physics_fixture.h"

namespace eng::testing {
namespace {

class TriggerTest : public PhysicsTest {
protected:
    // Shared by the listeners of a test, so the order between objects shows up as well as the
    // order on one object.
    std::vector<std::string> log;
    TriggerLog* listen(Component* c) {
        auto* t = c->gameObject()->AddComponent<TriggerLog>();
        t->log = &log;
        return t;
    }
    // The callbacks of one more step.
    std::vector<std::string> step() {
        // The log is emptied first and returned as a copy, so a caller can keep the lines while
        // later steps reuse the member.
        log.clear();
        steps(1);
        return log;
    }
    using Lines = std::vector<std::string>;
};

// The zone reaches from x -1 to 1 and the car is half a unit to either side, so they overlap while
// the car's x is between about -1.5 and 1.5. Sixty moves of 0.1 take it from -3 right through to
// 3.
TEST_F(TriggerTest, EnterStayExitReachBothSidesOncePerStepInOrder) {
    auto* zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto* car = box("Car", {-3, 0, 0}, Vector3::one());
    body(car)->setIsKinematic(true);
    listen(zone);
    listen(car);
    std::vector<Lines> seen;
    for (int i = 0; i < 60; ++i) {
        car->transform()->Translate({0.1f, 0, 0}, true);
        auto lines = step();
        // Skips empty steps and repeats of the previous lines, so the long run of Stay steps
        // shrinks to one entry.
        if (!lines.empty() && (seen.empty() || lines != seen.back())) seen.push_back(lines);
    }
    const std::vector<Lines> expected{
        {"Zone:Enter:Car", "Car:Enter:Zone"},
        {"Zone:Stay:Car", "Car:Stay:Zone"},
        {"Zone:Exit:Car", "Car:Exit:Zone"},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(TriggerTest, ExitsComeBeforeEntersAndPairsKeepTheirOrder) {
    auto* a = box("A", {0, 0, 0}, {2, 2, 2}, true);
    auto* b = box("B", {10, 0, 0}, {2, 2, 2}, true);
    auto* c = box("C", {10, 0, 0.5f}, {2, 2, 2}, true);
    auto* car = box("Car", {0, 0, 0}, Vector3::one());
    body(car)->setIsKinematic(true);
    // The listeners are added in the reverse of the order in which the zones were made, so the
    // expected B before C cannot come from the order of the listeners.
    for (auto* z : {c, b, a}) listen(z);
    // Two steps take the car past its Enter into A, so the jump gives an Exit and two Enters in a
    // single step.
    steps(2);
    car->transform()->setPosition({10, 0, 0});
    EXPECT_EQ(step(), (Lines{"A:Exit:Car", "B:Enter:Car", "C:Enter:Car"}));
    EXPECT_EQ(step(), (Lines{"B:Stay:Car", "C:Stay:Car"}));
}

TEST_F(TriggerTest, OnlyShapesThatTouchCountNotTheirBounds) {
    // A diamond and a box whose bounds overlap while their shapes are 6 cm apart.
    auto* zone = box("Zone", {0, 0, 0}, Vector3::one(), true);
    zone->transform()->setRotation(Quaternion::Euler(0, 45, 0));
    // The diamond's side lies 0.5 from its centre along the diagonal. The car's nearest corner,
    // (0.4, 0.4), is 0.566 away, while the diamond's bounds reach to 0.707 on both axes.
    auto* car = box("Car", {0.65f, 0, 0.65f}, {0.5f, 0.5f, 0.5f});
    body(car)->setIsKinematic(true);
    listen(zone);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(step(), Lines{});
    // Now the nearest corner is (0.25, 0.25), only 0.354 from the centre and so inside the
    // diamond.
    car->transform()->setPosition({0.5f, 0, 0.5f});
    EXPECT_EQ(step(), Lines{"Zone:Enter:Car"});
}

TEST_F(TriggerTest, TheBodysObjectHearsWhatItsChildCollidersMeet) {
    GameObject* car = object("Car", {-3, 0.5f, 0});
    auto* rb = car->AddComponent<RigidBody>();
    rb->setIsKinematic(true);
    box("Chassis", {-3, 0.5f, 0}, Vector3::one(), false, car->transform());
    // Its front edge starts at x -2 and the wall's near face is at -0.1, so it arrives after about
    // 38 moves of 0.05. The chassis ends half a unit further back and cannot be the first to
    // touch.
    auto* front = box("Front", {-2.25f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, true, car->transform());
    box("Wall", {0, 0.5f, 0}, {0.2f, 2, 4});
    listen(front);
    car->AddComponent<TriggerLog>()->log = &log;
    Lines first;
    for (int i = 0; i < 40 && first.empty(); ++i) {
        car->transform()->Translate({0.05f, 0, 0}, true);
        first = step();
    }
    // The trigger's own object hears it first, then the object with the body, which has no
    // collider itself.
    EXPECT_EQ(first, (Lines{"Front:Enter:Wall", "Car:Enter:Wall"}));
}

TEST_F(TriggerTest, StaticVolumesIgnoreTheStaticWorld) {
    ground();
    // Reaches from y -0.5 to 1.5 and so cuts into the ground. Neither side has a rigid body, which
    // is why no callback comes.
    auto* zone = box("Zone", {0, 0.5f, 0}, {2, 2, 2}, true);
    listen(zone);
    EXPECT_EQ(step(), Lines{});
    EXPECT_EQ(step(), Lines{});
}

TEST_F(TriggerTest, HidingOrDestroyingOneSideTellsTheOtherThatItLeft) {
    auto* zone = box("Zone", {0, 0, 0}, {4, 4, 4}, true);
    auto* player = box("Player", {0, 0, 0}, Vector3::one());
    body(player)->setIsKinematic(true);
    listen(zone);
    listen(player);
    // Gets past the Enter, so what follows starts from an established pair.
    steps(2);
    player->gameObject()->SetActive(false);
    EXPECT_EQ(step(), Lines{"Zone:Exit:Player"});  // the hidden side hears nothing
    EXPECT_EQ(step(), Lines{});
    player->gameObject()->SetActive(true);
    // Hiding ended the pair, so showing the player again is a new Enter and not a Stay.
    EXPECT_EQ(step(), (Lines{"Zone:Enter:Player", "Player:Enter:Zone"}));
    // Destroyed: the survivor hears it at the end of that frame, while the leaver is readable.
    log.clear();
    // Destroy waits for the end of the frame: the step still finds both sides and sends Stay, and
    // the Exit follows.
    Destroy(zone->gameObject());
    steps(1);
    EXPECT_EQ(log, (Lines{"Zone:Stay:Player", "Player:Stay:Zone", "Player:Exit:Zone"}));
    EXPECT_EQ(step(), Lines{});
}

// The query reads the trigger pass's pairs: what overlaps now, after the last step, without
// solid-solid contacts, and without a side hidden or destroyed since.
TEST_F(TriggerTest, OverlapsAreTheTriggerPassPairsLeftAsTheyAreNow) {
    auto* a = box("A", {0, 0, 0}, {2, 2, 2}, true);
    auto* b = box("B", {0, 0, 0.5f}, {2, 2, 2}, true);
    auto* wall = box("Wall", {0, 0, 0}, {2, 2, 2});
    auto* car = box("Car", {10, 0, 0}, Vector3::one());
    body(car)->setIsKinematic(true);
    // Keeps the order of the query, so the comparisons below check the order too.
    auto names = [](const std::vector<Collider*>& cs) {
        Lines out;
        for (Collider* c : cs) out.push_back(c->gameObject()->name);
        return out;
    };
    steps(1);
    EXPECT_EQ(names(Physics::TriggerOverlaps(*car)), Lines{});
    car->transform()->setPosition({0, 0, 0});
    EXPECT_EQ(names(Physics::TriggerOverlaps(*car)), Lines{}) << "not before a step";
    steps(1);
    EXPECT_EQ(names(Physics::TriggerOverlaps(*car)), (Lines{"A", "B"})) << "not the solid wall";
    EXPECT_EQ(names(Physics::TriggerOverlaps(*a)), Lines{"Car"});
    // The wall also overlaps A and B, but no side of those pairs has a body, and its contact with
    // the car is solid against solid.
    EXPECT_EQ(names(Physics::TriggerOverlaps(*wall)), Lines{});

    // No step follows, so the query itself has to leave out the hidden side.
    a->gameObject()->SetActive(false);
    EXPECT_EQ(names(Physics::TriggerOverlaps(*car)), Lines{"B"});
    EXPECT_EQ(names(Physics::TriggerOverlaps(*a)), Lines{});
    // From here on b points to a destroyed collider and must not be used.
    Engine::destroyImmediate(b->gameObject());
    EXPECT_EQ(names(Physics::TriggerOverlaps(*car)), Lines{});
    // A shown object is back in the pairs after the next step, not at once.
    a->gameObject()->SetActive(true);
    steps(1);
    EXPECT_EQ(names(Physics::TriggerOverlaps(*car)), Lines{"A"});
    car->transform()->setPosition({10, 0, 0});
    steps(1);
    EXPECT_EQ(names(Physics::TriggerOverlaps(*car)), Lines{});
}

// What a handler does to the other object while the callbacks run.
enum class Act { Hide, Destroy, DestroyNow, Move };
// Sits on the zone and logs like the other listeners, but acts on the object named "Car" and on no
// other.
struct Rude : Behaviour {
    Act act = Act::Hide;
    std::vector<std::string>* log = nullptr;
    void OnTriggerEnter(Collider* other) override {
        // The name is written before the act, because after DestroyNow the other object can no
        // longer be read.
        log->push_back("Zone:Enter:" + other->gameObject()->name);
        GameObject* go = other->gameObject();
        if (go->name != "Car") return;
        switch (act) {
            case Act::Hide:
                go->SetActive(false);
                break;
            case Act::Destroy:
                eng::Destroy(go);
                break;
            case Act::DestroyNow:
                Engine::destroyImmediate(go);
                break;
            case Act::Move:
                go->transform()->setPosition({50, 0, 0});
                break;
        }
    }
    void OnTriggerStay(Collider* other) override {
        log->push_back("Zone:Stay:" + other->gameObject()->name);
    }
    void OnTriggerExit(Collider* other) override {
        log->push_back("Zone:Exit:" + other->gameObject()->name);
    }
};

struct RudeCase {
    const char* name;
    Act act;
    std::vector<std::vector<std::string>> frames;  // the log of each frame after the car arrives
};

class HandlerActs : public TriggerTest, public ::testing::WithParamInterface<RudeCase> {};

TEST_P(HandlerActs, OnTheOtherObjectDuringTheCallbacks) {
    const auto& c = GetParam();
    auto* zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto* rude = zone->gameObject()->AddComponent<Rude>();
    rude->act = c.act;
    rude->log = &log;
    auto* car = box("Car", {10, 0, 0}, Vector3::one());
    body(car)->setIsKinematic(true);
    // Stands in the zone from the start. Its Stay lines show that whatever happens to the car does
    // not disturb another pair.
    auto* other = box("Other", {0, 0, 0}, Vector3::one());
    body(other)->setIsKinematic(true);
    listen(car);
    // Taken while the car certainly exists. In the destroying cases the raw pointer dangles
    // afterwards, and this reference is what can still be asked.
    Ref<GameObject> carRef(car->gameObject());
    // Brings the other box past its Enter, so the first logged frame holds its Stay and the car's
    // Enter.
    steps(2);
    car->transform()->setPosition({0, 0, 0.5f});
    for (size_t i = 0; i < c.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(step(), c.frames[i]);
    }
    EXPECT_EQ(bool(carRef), c.act == Act::Hide || c.act == Act::Move);
}

// The rows differ in when the Exit comes. DestroyNow sends it in the middle of the pass, before
// the other box's Stay; Destroy sends it after the pass, when the frame ends; Hide and Move leave
// it to the next step.
INSTANTIATE_TEST_SUITE_P(
    Trigger, HandlerActs,
    ::testing::Values(
        // the car's own Enter does not come: it was hidden before its turn
        RudeCase{"Hide",
                 Act::Hide,
                 {{"Zone:Enter:Car", "Zone:Stay:Other"},
                  {"Zone:Exit:Car", "Zone:Stay:Other"},
                  {"Zone:Stay:Other"}}},
        // the car is there until the frame ends, and leaves then
        RudeCase{"Destroy",
                 Act::Destroy,
                 {{"Zone:Enter:Car", "Car:Enter:Zone", "Zone:Stay:Other", "Zone:Exit:Car"},
                  {"Zone:Stay:Other"}}},
        RudeCase{"DestroyNow",
                 Act::DestroyNow,
                 {{"Zone:Enter:Car", "Zone:Exit:Car", "Zone:Stay:Other"}, {"Zone:Stay:Other"}}},
        RudeCase{"Move",
                 Act::Move,
                 {{"Zone:Enter:Car", "Car:Enter:Zone", "Zone:Stay:Other"},
                  {"Zone:Exit:Car", "Car:Exit:Zone", "Zone:Stay:Other"},
                  {"Zone:Stay:Other"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerTest, AFailingHandlerIsLoggedAndTheOthersStillRun) {
    struct Throws : Behaviour {
        void OnTriggerEnter(Collider*) override { throw std::runtime_error("broken handler"); }
    };
    auto* zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    // Added before the listener on the same object, whose line must arrive in spite of the
    // exception.
    zone->gameObject()->AddComponent<Throws>();
    listen(zone);
    auto* car = box("Car", {0, 0, 0}, Vector3::one());
    body(car)->setIsKinematic(true);
    EXPECT_EQ(step(), Lines{"Zone:Enter:Car"});
    EXPECT_TRUE(Logger::contains("OnTriggerEnter"));
    EXPECT_TRUE(Logger::contains("broken handler"));
}

}  // namespace
}  // namespace eng::testing
