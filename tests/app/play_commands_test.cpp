// The console playing a small world built here: targets by type, reference, list entry and
// tag; input axes and buttons held; objects placed; positions, speeds and trigger volumes
// expected, each with the exact words a script author sees.
#include <gmock/gmock.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "app/console.h"
#include "platform/core/read_only_field.h"
#include "platform/core/reflection.h"
#include "tests/vehicles/vehicle_fixture.h"

namespace gearloft {
namespace {

using namespace eng;
using ::testing::HasSubstr;

// Stands in for the game's managers: a spot, a list of spots, a link on, an input reader.
struct PlayProbe : Behaviour {
    // Refers to the same object as `spots[1]` once SetUp has run, so a move made through one name
    // can be read back through the other.
    Ref<GameObject> spot;
    std::vector<Ref<Transform>> spots;
    // A fixed-size list is addressed with the same `[N]` form as the vector above. Slots no test
    // fills stay empty, and the "is empty" case depends on that.
    std::array<Ref<PlayProbe>, 2> pair;
    // Lets a target chain from one component to another, as in `PlayProbe.next.spots[2]`. A test
    // may point it back at the same probe.
    Ref<PlayProbe> next;
    Vector3 offset;
    Color tint;
    // Not registered under its own name. The console reaches it only through the read-only
    // `measured`, so tests set it directly in C++.
    float reading = 0;
    float vertical = 0;
    std::vector<bool> jump;  // GetButton("Jump"), one entry per Update
    float measured() const { return reading; }
    // Copies what Input reports during the frame into plain members, so a test can check what game
    // code would have seen rather than what the console queued.
    void Update() override {
        vertical = Input::GetAxis("Vertical");
        jump.push_back(Input::GetButton("Jump"));
    }
};
// The names given here are the ones console lines use after `PlayProbe.`. `measured` is backed by
// a getter instead of a member, so it can be expected but a `set` on it is refused with status 2.
REGISTER(PlayProbe)
    .FIELD(spot)
    .FIELD(spots)
    .FIELD(pair)
    .FIELD(next)
    .FIELD(offset)
    .FIELD(tint)
    .FIELD(vertical)
    .field(readOnlyField("measured", &PlayProbe::measured, "follows from the probe"));

// One console line and the result it must give. Status 0 means the line was carried out or the
// expectation held, 1 that a well-formed expectation did not hold, and 2 that the line was
// refused, for example for bad usage, an unknown target or a malformed value.
struct Outcome {
    const char* line;
    int status;
    const char* message;  // exact, or empty for "any"
};

class PlayCommandsTest : public eng::testing::VehicleTest {
protected:
    // Gives each test the same start: one probe on "Manager" at the origin and three spots 10
    // units apart along x at z 5, turned 0, 30 and 60 degrees. Spot2, for instance, stands at 20 0
    // 5 with yaw 60, numbers the tests below rely on.
    void SetUp() override {
        eng::testing::VehicleTest::SetUp();
        manager = object("Manager", {})->AddComponent<PlayProbe>();
        for (int i = 0; i < 3; ++i) {
            GameObject* s = object("Spot" + std::to_string(i), {float(10 * i), 0, 5});
            s->transform()->setRotation(Quaternion::Euler(0, 30.0f * float(i), 0));
            manager->spots.push_back(s->transform());
        }
        // Shares Spot1 with the list on purpose; see the placing through `spot` that is checked
        // through `spots[1]`.
        manager->spot = manager->spots[1]->gameObject();
    }

    Console::Result run(std::string_view line) { return console.execute(line); }
    // For lines that must succeed. A failure prints the line and the console's own message, and
    // the test carries on.
    void ok(std::string_view line) {
        auto r = run(line);
        EXPECT_EQ(r.status, 0) << line << ": " << r.message;
    }
    // Runs the cases in order against the same world, so a line that changes something is seen by
    // the lines after it. The checks are EXPECTs, so one wrong case does not hide the rest.
    void expectOutcomes(std::initializer_list<Outcome> cases) {
        for (const Outcome& c : cases) {
            auto r = run(c.line);
            EXPECT_EQ(r.status, c.status) << c.line << ": " << r.message;
            // Looks at the first character, so `message` must never be null; use "" to leave the
            // wording unchecked.
            if (*c.message) {
                EXPECT_EQ(r.message, c.message) << c.line;
            }
        }
    }
    // The player: a box on a dynamic body, tagged as the game tags it.
    GameObject* player(Vector3 at = {0, 0.5f, 0}) {
        // A cube one unit wide, so the default centre height of 0.5 puts its underside at y 0.
        auto* c = box("Player", at, Vector3::one());
        body(c, 70);
        c->gameObject()->tag = "Player";
        return c->gameObject();
    }

    // Must stay declared before `console`, which is constructed from it: members are built in
    // declaration order and destroyed in reverse.
    std::ostringstream out;
    Console console{out};
    PlayProbe* manager = nullptr;
};

TEST_F(PlayCommandsTest, TargetsNameObjectsByTypeReferenceListEntryOrTag) {
    GameObject* p = player();
    // Tagged and then deactivated, to show that a tag lookup still finds a hidden object when no
    // active one carries the tag.
    GameObject* hiddenTagged = object("Stray", {7, 7, 7});
    hiddenTagged->tag = "Stray";
    hiddenTagged->SetActive(false);
    // The probe links to itself, so the chain `PlayProbe.next.spots[2]` ends at the manager's own
    // third spot.
    manager->next = manager;
    ok("place PlayProbe at 1 2 3");
    ok("expect position PlayProbe 1 2 3");  // a registered type names its live one
    eng::testing::expectNear(manager->transform()->position(), {1, 2, 3});
    // Moves through a GameObject reference and reads back through a Transform reference to the
    // same object, so both kinds of reference must resolve alike.
    ok("place PlayProbe.spot at 4 0 0");
    ok("expect position PlayProbe.spots[1] 4 0 0");
    ok("place PlayProbe.next.spots[2] at tag:Player");
    ok("expect position PlayProbe.spots[2] 0 0.5 0");
    ok("expect position tag:Stray 7 7 7");  // hidden, and the only one
    // The type name finds the player's own body, so the two targets are one object and the
    // distance is 0. A limit of 0 passes because the bound is inclusive.
    ok("expect near tag:Player RigidBody 0");
    (void)p;

    // Fills only the first slot. The cases below need `pair[1]` to stay empty, and the chained
    // read after them needs `pair[0]` to lead somewhere.
    manager->pair[0] = manager;
    // Each refusal names the part of the target that failed. `spots[3]` is well formed but past
    // the three entries, so it gets the count, while `spots[-1]` and `spots[1` do not parse as
    // NAME[N] at all. In `spots[0].spot` the entry is a Transform, so the next name is looked up
    // there and not on PlayProbe.
    expectOutcomes({
        {"place Nothing at 0 0 0", 2,
         R"(no component type "Nothing" (a target is TYPE, TYPE.FIELD or tag:TAG))"},
        {"place tag:Ghost at 0 0 0", 2, R"(no object tagged "Ghost" in the loaded scenes)"},
        {"place tag: at 0 0 0", 2, R"(expected TYPE, TYPE.FIELD or tag:TAG, got "tag:")"},
        {R"(place "tag:Player" at 0 0 0)", 2,
         R"(expected TYPE, TYPE.FIELD or tag:TAG, got "tag:Player")"},
        {"place CharacterController at 0 0 0", 2, "no CharacterController in the loaded scenes"},
        {"place PlayProbe.spots at 0 0 0", 2,
         "PlayProbe.spots is a list: name an entry, PlayProbe.spots[N]"},
        {"place PlayProbe.spots[3] at 0 0 0", 2, "PlayProbe.spots has 3 entries, no [3]"},
        {"place PlayProbe.spots[-1] at 0 0 0", 2, R"(expected NAME or NAME[N], got "spots[-1]")"},
        {"place PlayProbe.spots[1 at 0 0 0", 2, R"(expected NAME or NAME[N], got "spots[1")"},
        {"place PlayProbe.spot[0] at 0 0 0", 2,
         "PlayProbe.spot is not a list of references (reference)"},
        {"place PlayProbe.pair[1] at 0 0 0", 2, "PlayProbe.pair[1] is empty"},
        {"place PlayProbe.offset at 0 0 0", 2,
         "PlayProbe.offset is not a reference field ([x, y, z])"},
        {"place PlayProbe.pair[1].spot at 0 0 0", 2,
         "PlayProbe.pair[1] does not point at a component"},
        {"place PlayProbe.spots[0].spot at 0 0 0", 2, R"(Transform has no field "spot")"},
    });
    // An entry in the middle of a chain reads on from the component it points at.
    manager->offset = {1, 2, 3};
    // Goes through `pair[0]` back to the manager and reads the offset assigned just above.
    ok("expect field PlayProbe.pair[0].offset 1,2,3");
    EXPECT_THAT(run("set PlayProbe.spots[0] 1").message,
                HasSubstr("is not a scalar field (an entry of a list of references)"));
    ok("expect active PlayProbe.spots[0] true");
}

TEST_F(PlayCommandsTest, PlaceTeleportsABodyThatArrivesAtRest) {
    ground();
    GameObject* p = player({0, 20, 0});
    auto* rb = p->GetComponent<RigidBody>();
    // Both velocities are set so the later zero checks mean something; a body that had never moved
    // would pass them anyway.
    rb->setVelocity({30, 0, 0});
    rb->setAngularVelocity({0, 5, 0});
    // A child one unit above the player. Turning about y leaves that offset alone, so after the
    // move to 5 0.5 -5 it must be at 5 1.5 -5.
    auto* child = object("Hat", {0, 21, 0}, p->transform());
    seconds(0.2f);
    ok("place tag:Player at 5 0.5 -5 90");
    ok("expect position tag:Player 5 0.5 -5");
    eng::testing::expectNear(child->transform()->position(), {5, 1.5f, -5});
    EXPECT_LT(Quaternion::Angle(p->transform()->rotation(), Quaternion::Euler(0, 90, 0)), 0.01f);
    // Read before any further step, so it is the placing itself that must clear the velocities,
    // not friction or contact with the ground.
    EXPECT_EQ(rb->velocity(), Vector3::zero());
    EXPECT_EQ(rb->angularVelocity(), Vector3::zero());
    // Had the body kept its 30 units per second, it would be about 15 units further on by now, far
    // outside the 0.01 tolerance.
    seconds(0.5f);
    ok("expect position tag:Player 5 0.5 -5 0.01");  // resting on the ground, not flying on
    ok("expect speed tag:Player < 0.1 m/s");

    // At another object: its position and rotation.
    ok("place tag:Player at PlayProbe.spots[2]");
    ok("expect position tag:Player 20 0 5");
    EXPECT_LT(Quaternion::Angle(p->transform()->rotation(), Quaternion::Euler(0, 60, 0)), 0.01f);
    ok("place tag:Player at 1 2 3");  // no yaw: it keeps its heading
    EXPECT_LT(Quaternion::Angle(p->transform()->rotation(), Quaternion::Euler(0, 60, 0)), 0.01f);

    // The first three words after `at` are the position and are quoted back together, without the
    // yaw: `1 2 nan 90` reports "1 2 nan". A position that parses followed by a bad fourth word
    // reports the yaw instead.
    expectOutcomes({
        {"place tag:Player", 2,
         "usage: place TARGET at X Y Z [YAW [ROLL]] | place TARGET at TARGET2"},
        {"place tag:Player to 1 2 3", 2, ""},
        {"place tag:Player at 1 2", 2, ""},
        {"place tag:Player at 1 2 3 4 5 6", 2, ""},
        {"place tag:Player at 1 two 3", 2, R"(bad position "1 two 3")"},
        {"place tag:Player at 1 2 nan 90", 2, R"(bad position "1 2 nan")"},
        {"place tag:Player at 1 2 3 north", 2, R"(bad yaw "north")"},
        {"place tag:Player at tag:Nobody", 2, R"(no object tagged "Nobody" in the loaded scenes)"},
    });
    // No time has been stepped since the last accepted placing, so gravity has not moved the body
    // and the exact position still holds.
    ok("expect position tag:Player 1 2 3");  // the refused lines moved nothing
}

TEST_F(PlayCommandsTest, PositionAndNearSayWhereThingsAre) {
    // Left and Right form a 3-4-5 triangle, so they are exactly 5 apart and the limits can be
    // tested at the boundary.
    object("Left", {0, 0, 0})->tag = "Left";
    object("Right", {3, 4, 0})->tag = "Right";
    // Tolerances and distances are inclusive: 4.5 against 4 is 0.5 away and passes with a
    // tolerance of 0.5, and `near` passes at 5 but not at 4.9. With no tolerance given, a
    // difference of 0.00005 is accepted and 0.5 is not. Valid lines that do not hold give 1;
    // malformed ones give 2.
    expectOutcomes({
        {"expect position tag:Right 3 4 0", 0, ""},
        {"expect position tag:Right 3 4.00005 0", 0, ""},
        {"expect position tag:Right 3 4.5 0", 1, "found 3 4 0, 0.5 away"},
        {"expect position tag:Right 3 4.5 0 0.5", 0, ""},
        {"expect position tag:Right 0 0 0 4.9", 1, "found 3 4 0, 5 away"},
        {"expect near tag:Left tag:Right 5", 0, ""},
        {"expect near tag:Left tag:Right 4.9", 1, "found 5 apart"},
        {"expect position tag:Right 3 4", 2, "usage: expect position TARGET X Y Z [TOLERANCE]"},
        {"expect position tag:Right 3 4 x 1", 2, R"(bad position "3 4 x")"},
        {"expect position tag:Right 3 4 0 -1", 2, R"(bad tolerance "-1")"},
        {"expect position tag:Nobody 3 4 0", 2,
         R"(no object tagged "Nobody" in the loaded scenes)"},
        {"expect near tag:Left 5", 2, "usage: expect near TARGET TARGET2 DISTANCE"},
        {"expect near tag:Left tag:Right far", 2, R"(bad distance "far")"},
        {"expect near tag:Left tag:Nobody 1", 2, ""},
    });
}

// Held axes and buttons reach Update at the next frame, as a player's keys would.
TEST_F(PlayCommandsTest, HoldReleaseAndButtonsFeedTheNamedInput) {
    ok("hold Vertical 0.5");
    EXPECT_EQ(Input::GetAxis("Vertical"), 0) << "only queued";
    frame();
    EXPECT_FLOAT_EQ(manager->vertical, 0.5f);
    // A second hold on the same axis replaces the first: the value becomes -1, not the sum of
    // -0.5.
    ok("hold Vertical -1");
    frame();
    EXPECT_FLOAT_EQ(manager->vertical, -1);
    ok("release Vertical");
    frame();
    EXPECT_FLOAT_EQ(manager->vertical, 0);

    manager->jump.clear();
    ok("button tap Jump");
    frame();
    ok("button down Jump");
    frame();
    frame();
    ok("button up Jump");
    frame();
    EXPECT_EQ(manager->jump, (std::vector<bool>{true, false, true, true, false}));

    ok("hold Horizontal 1");
    ok("hold Lift 1");
    ok("button down Nitrous");
    // Lets the holds take effect first, so that `release all` has something to release.
    frame();
    ok("release all");
    frame();
    // Goes through every known name instead of the three used above, and shows that `release all`
    // lets go of buttons as well as axes.
    for (auto axis : Input::axisNames()) EXPECT_EQ(Input::GetAxis(axis), 0) << axis;
    for (auto b : Input::buttonNames()) EXPECT_FALSE(Input::GetButton(b)) << b;

    // Axis and button names are kept apart, so `release Jump` is refused although Jump is a valid
    // button. nan gets the same range message as 1.5.
    expectOutcomes({
        {"hold Throttle 1", 2, R"(unknown axis "Throttle": one of Horizontal, Vertical, Lift)"},
        {"hold Vertical 1.5", 2, R"(bad axis value "1.5": -1 to 1)"},
        {"hold Vertical nan", 2, R"(bad axis value "nan": -1 to 1)"},
        {"hold Vertical", 2, "usage: hold AXIS VALUE"},
        {"release Jump", 2, R"(unknown axis "Jump": one of Horizontal, Vertical, Lift)"},
        {"release", 2, "usage: release AXIS|all"},
        {"button tap Boost", 2,
         R"(unknown button "Boost": one of Jump, Handbrake, Nitrous, Pause, Submit, Recover, Cancel, GetInOut)"},
        {"button hold Jump", 2, "usage: button down|up|tap BUTTON"},
        {"button Jump", 2, "usage: button down|up|tap BUTTON"},
    });
    // Accepted input is only queued until a frame runs. Without this frame the axis would read 0
    // even if a refused line had wrongly queued a value.
    frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), 0) << "a refused line holds nothing";
}

// A held throttle drives the car under the console's control, read back in km/h; a player on
// foot and a body going at a set speed read in units per second.
TEST_F(PlayCommandsTest, SpeedOfACarDrivenByHeldInputAndOfBodies) {
    road();
    VehicleController* c = car();
    c->AllowControl();
    seconds(0.5f);
    ok("expect speed VehicleController < 1 km/h");
    ok("hold Vertical 1");
    seconds(3);
    ok("expect speed VehicleController > 20 km/h");
    // Taken with no time stepped before the failing expect below, so the number in its message
    // must agree with it.
    const float kmh = c->speed();
    c->frontLeft.collider->gameObject()->tag = "Wheel";
    ok("expect speed tag:Wheel > 20 km/h");  // a part goes at its car's speed
    // A speed the car cannot have reached, so the line fails and its message reveals the measured
    // speed.
    auto r = run("expect speed VehicleController > 500 km/h");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.message, ::testing::StartsWith("found "));
    EXPECT_THAT(r.message, ::testing::EndsWith(" km/h"));
    // Skips the six characters of "found "; stof then stops at the space before the unit.
    EXPECT_NEAR(std::stof(r.message.substr(6)), kmh, 0.01f);
    // Needed before the placing: a throttle still held would drive the car off during the second
    // that follows.
    ok("release all");
    // Back to a spot: it stands there instead of rolling on at the speed it had.
    ok("place VehicleController at 20 1 5 60");
    // Checked before any step, so the zero comes from the placing and not from braking or rolling
    // out.
    ok("expect speed VehicleController == 0 km/h");
    seconds(1);
    // The tolerance of 0.5 leaves room for the car to drop from y 1 onto its wheels.
    ok("expect position VehicleController 20 1 5 0.5");  // settled on its wheels
    ok("expect speed VehicleController < 1 km/h");

    auto* ball = box("Ball", {0, 50, 50}, Vector3::one())->gameObject();
    ball->tag = "Ball";
    auto* rb = body(ball->GetComponent<BoxCollider>());
    // Without gravity the ball keeps its 10 m/s through the step, which makes the exact `==` cases
    // possible.
    rb->setUseGravity(false);
    rb->setVelocity({0, 0, 10});
    steps(1);
    GameObject* walker = object("Walker", {50, 0, 0});
    walker->tag = "Walker";
    walker->AddComponent<CharacterController>();
    object("Sign", {0, 0, -50})->tag = "Sign";
    // 10 m/s times 3.6 is 36 km/h, so both units pass `==`. At exactly 10, `>` fails while `>=`
    // and `<=` hold, and a failure is reported in the unit the line asked for. The walker has no
    // rigid body but is still measured through its controller; the sign has neither and is
    // refused.
    expectOutcomes({
        {"expect speed tag:Ball == 10 m/s", 0, ""},
        {"expect speed tag:Ball == 36 km/h", 0, ""},
        {"expect speed tag:Ball >= 10 m/s", 0, ""},
        {"expect speed tag:Ball <= 10 m/s", 0, ""},
        {"expect speed tag:Ball > 10 m/s", 1, "found 10 m/s"},
        {"expect speed tag:Ball < 30 km/h", 1, "found 36 km/h"},
        {"expect speed tag:Walker == 0 m/s", 0, ""},
        {"expect speed tag:Sign > 0 m/s", 2, R"("Sign" has no rigid body or character controller)"},
        {"expect speed tag:Ball = 10 m/s", 2,
         "usage: expect speed TARGET <|<=|>|>=|== VALUE m/s|km/h"},
        {"expect speed tag:Ball > 10 mph", 2, ""},
        {"expect speed tag:Ball > 10", 2, ""},
        {"expect speed tag:Ball > -1 m/s", 2, R"(bad speed "-1")"},
    });
}

TEST_F(PlayCommandsTest, InsideAndTriggersReadTheVolumesThePlayerIsIn) {
    // The three boxes overlap along z: Finish covers 48 to 52, Garage 50 to 54 and Wall 49 to 53.
    // A player at z 51 covers 50.5 to 51.5 and so is within all of them, while the starting place
    // at z 0 is clear of them.
    auto finish = box("Stunt Finish", {0, 0, 50}, {4, 4, 4}, true);
    finish->gameObject()->tag = "Finish";
    box("Garage", {0, 0, 52}, {4, 4, 4}, true);
    box("Wall", {0, 0, 51}, {4, 4, 4});  // solid: not a volume anyone is in
    // Kinematic, so the solid wall it overlaps does not push it out.
    GameObject* p = player();
    p->GetComponent<RigidBody>()->setIsKinematic(true);
    steps(1);
    expectOutcomes({
        {"expect triggers tag:Player", 0, ""},
        {R"(expect inside tag:Player "Finish")", 1, "found none"},
        {R"(expect inside tag:Player "Finish" false)", 0, ""},
    });
    ok("place tag:Player at 0 0 51");
    ok(R"(expect inside tag:Player Finish false)");  // as of the last step: none since
    steps(1);
    // `inside` asks about one volume and ignores others, while `triggers` needs the full set:
    // naming only Finish fails because Garage is left over, and adding Wall fails because it is
    // solid. Order does not matter, a volume matches by tag or object name, and quotes are needed
    // only for names with a space.
    expectOutcomes({
        {R"(expect inside tag:Player "Finish")", 0, ""},        // by tag
        {R"(expect inside tag:Player "Stunt Finish")", 0, ""},  // by object name
        {R"(expect inside tag:Player "Garage")", 0, ""},
        {R"(expect inside tag:Player "Wall")", 1,
         R"(found "Stunt Finish" (tag Finish), "Garage" (tag Untagged))"},
        {R"(expect inside tag:Player "Garage" false)", 1,
         R"(found "Stunt Finish" (tag Finish), "Garage" (tag Untagged))"},
        {R"(expect triggers tag:Player Finish Garage)", 0, ""},
        {R"(expect triggers tag:Player Garage "Stunt Finish")", 0, ""},
        {R"(expect triggers tag:Player Finish)", 1,
         R"(found "Stunt Finish" (tag Finish), "Garage" (tag Untagged))"},
        {R"(expect triggers tag:Player Finish Garage Wall)", 1, ""},
        {R"(expect triggers tag:Player)", 1, ""},
        {R"(expect inside tag:Player)", 2, R"(usage: expect inside TARGET "NAME" [true|false])"},
        {R"(expect inside tag:Player Finish maybe)", 2, R"(expected true or false, got "maybe")"},
        {R"(expect inside PlayProbe Finish)", 2, R"("Manager" has no collider)"},
        {R"(expect triggers)", 2, R"(usage: expect triggers TARGET ["NAME"...])"},
    });
    // A volume hidden now is left at once, though its exit is heard at the next step.
    finish->gameObject()->SetActive(false);
    ok("expect triggers tag:Player Garage");
    // Garage is still active here, so the empty result comes from hiding the player itself.
    p->SetActive(false);
    ok("expect triggers tag:Player");

    p->SetActive(true);
    // Volumes are known as of the last step, so the reactivated player needs one before Garage is
    // listed again. Finish is still hidden and stays out of the text.
    steps(1);
    auto r = run("print at tag:Player");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.message,
              "Player: position 0 0 51, rotation 0 0 0, speed 0 m/s (0 km/h), in \"Garage\" (tag "
              "Untagged)");
    // The manager has no body and no collider, so the speed and the volumes are left out of its
    // text.
    EXPECT_EQ(run("print at PlayProbe").message, "Manager: position 0 0 0, rotation 0 0 0");
    EXPECT_EQ(run("print at").message, "usage: print at TARGET");
}

// Vectors, colours and rotations read and write as numbers joined by commas, and expects
// compare them within the tolerance, rotations as rotations.
TEST_F(PlayCommandsTest, VectorFieldsSetAndExpectAsText) {
    // Covers a negative number, a fraction and an exponent in one value; 3e2 is read as 300.
    ok("set PlayProbe.offset 1,-2.5,3e2");
    EXPECT_EQ(manager->offset, (Vector3{1, -2.5f, 300}));
    ok("expect field PlayProbe.offset 1,-2.5,300.00005");
    // Three numbers are enough for a colour: alpha becomes 1, which the four-number expect then
    // confirms.
    ok("set PlayProbe.tint 1,0.5,0");
    EXPECT_EQ(manager->tint, (Color{1, 0.5f, 0, 1}));
    ok("expect field PlayProbe.tint 1,0.5,0,1");
    // Many objects have a Transform; the lines here rely only on the bare type naming the same one
    // each time.
    ok("set Transform.localRotation 0,-90,0");
    // -90 and 270 degrees about y are the same rotation, as are 360 and 0 about x, so comparing
    // number by number would wrongly fail these lines.
    ok("expect field Transform.localRotation 0,270,0");
    ok("expect field Transform.localRotation 360,-90,0.00001");

    manager->reading = 2.00005f;
    ok("expect field PlayProbe.measured 2");  // a read-only number within the tolerance too
    // A vector needs exactly three finite numbers with no gaps or spaces, so `1,,3` and the quoted
    // form with spaces are refused whole. The rotation set as -90 is reported as 270.
    expectOutcomes({
        {"expect field PlayProbe.offset 1,-2.5,301", 1, "found 1,-2.5,300"},
        {"expect field PlayProbe.measured 2.1", 1, "found 2.00005"},
        {"expect field PlayProbe.measured two", 2, R"("two" is not a number)"},
        {"expect field Transform.localRotation 0,90,0", 1, "found 0,270,0"},
        {"expect field PlayProbe.offset 1,2", 2, R"("1,2" is not a valid [x, y, z])"},
        {"set PlayProbe.offset 1,2", 2, R"("1,2" is not a valid [x, y, z])"},
        {"set PlayProbe.offset 1,2,3,4", 2, ""},
        {"set PlayProbe.offset 1,,3", 2, ""},
        {"set PlayProbe.offset 1,2,nan", 2, ""},
        {"set PlayProbe.offset \"1, 2, 3\"", 2, ""},
        {"set PlayProbe.tint 1,0", 2, R"("1,0" is not a valid colour [r, g, b, a])"},
        {"set PlayProbe.measured 3", 2, ""},
    });
    EXPECT_EQ(manager->offset, (Vector3{1, -2.5f, 300})) << "refused values leave it as it was";
}

}  // namespace
}  // namespace gearloft
