/*
 * Feeds small JSON scenes through the object loader and checks what the physics components hold
 * afterwards. Bad data takes one of two routes: an unknown name, a wrong type or a missing asset
 * throws LoadError and leaves the scene empty, while an impossible number is refused with a
 * warning, its field keeps the earlier value and loading goes on. The reflected FieldInfo text
 * accessors and the plain setters are held to the same limits. Expected messages are compared as
 * text, so a change of wording, a default value or a field name must be matched here.
 */
#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/physics/character.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/mesh.h"
#include "tests/physics/physics_fixture.h"

namespace eng::testing {
namespace {

class PhysicsSceneTest : public PhysicsTest {
protected:
    // Builds the JSON into the active scene and then finishes the new roots. The label
    // "Test.scene.json" stands in for a file name and is the prefix that the expected messages
    // start with.
    std::vector<GameObject*> load(const std::string& text) {
        auto roots =
            loadObjects(nlohmann::json::parse(text), *Engine::activeScene(), "Test.scene.json");
        Engine::finishBuilding(roots);
        return roots;
    }
    // Returns the LoadError text, or "loaded" when nothing was thrown, so a case that wrongly
    // succeeds shows up as a plain string mismatch. Malformed JSON raises nlohmann's own exception
    // instead, which is not caught here.
    std::string failure(const std::string& text) {
        try {
            load(text);
        } catch (const LoadError& e) {
            return e.what();
        }
        return "loaded";
    }
};

TEST_F(PhysicsSceneTest, ComponentsAndTheirFieldsComeFromTheFile) {
    auto roots = load(R"({"objects": [
      {"name": "Ramp", "components": [ {"type": "MeshCollider", "sharedMesh": "ramp"} ]},
      {"name": "Car", "position": [0, 3, 0], "components": [
          {"type": "RigidBody", "mass": 800, "drag": 0.5, "isKinematic": true,
           "constraints": ["FreezePositionZ", "FreezeRotation"]},
          {"type": "BoxCollider", "size": [1.6, 0.5, 3.6], "center": [0, 0.2, 0]} ],
        "children": [
          {"name": "Wheel", "components": [ {"type": "WheelCollider", "radius": 0.35,
             "suspensionSpring": {"spring": 30000, "damper": 4000}, "steerAngle": 10} ]},
          {"name": "Front", "components": [ {"type": "SphereCollider", "isTrigger": true,
             "radius": 2} ]} ]},
      {"name": "Player", "components": [ {"type": "CharacterController", "radius": 0.4,
          "height": 1.8, "stepOffset": 0.2}, {"type": "CharacterInput", "walkSpeed": 3} ]} ]})");
    ASSERT_EQ(roots.size(), 3u);
    auto* mc = roots[0]->GetComponent<MeshCollider>();
    ASSERT_TRUE(mc);
    // The file gives just a name; the loader must resolve it to the same mesh that Mesh::Load
    // returns for it.
    EXPECT_EQ(mc->sharedMesh(), Mesh::Load("ramp"));
    auto* rb = roots[1]->GetComponent<RigidBody>();
    EXPECT_EQ(rb->mass(), 800);
    EXPECT_EQ(rb->drag(), 0.5f);
    EXPECT_TRUE(rb->isKinematic());
    // The list of names in the file is combined into one bit mask.
    EXPECT_EQ(rb->constraints(), RigidBodyConstraints(RigidBodyConstraints::FreezePositionZ |
                                                      RigidBodyConstraints::FreezeRotation));
    EXPECT_EQ(roots[1]->GetComponent<BoxCollider>()->size(), (Vector3{1.6f, 0.5f, 3.6f}));
    auto* wheel = roots[1]->GetComponentInChildren<WheelCollider>();
    EXPECT_EQ(wheel->suspensionSpring.spring, 30000);
    EXPECT_EQ(wheel->steerAngle, 10);
    auto* front =
        roots[1]->transform()->Find("Front")->gameObject()->GetComponent<SphereCollider>();
    EXPECT_TRUE(front->isTrigger());
    // Attachment is read after a physics step. Neither child has a body of its own, so both must
    // find the one on their parent "Car".
    steps(1);
    EXPECT_EQ(front->attachedRigidBody(), rb);
    EXPECT_EQ(wheel->attachedRigidBody(), rb);
    auto* cc = roots[2]->GetComponent<CharacterController>();
    EXPECT_EQ(cc->radius(), 0.4f);
    EXPECT_EQ(cc->stepOffset, 0.2f);
    EXPECT_EQ(roots[2]->GetComponent<CharacterInput>()->walkSpeed, 3);

    // the console's text form of the same fields
    const FieldInfo* f = rb->type()->field("constraints");
    ASSERT_TRUE(f && f->toText && f->fromText);
    // The text is built from the mask, not from the file's order: the file lists FreezePositionZ
    // first, yet the rotation group is printed first and under its group name.
    EXPECT_EQ(f->toText(rb), "FreezeRotation|FreezePositionZ");
    EXPECT_TRUE(f->fromText(rb, "None"));
    EXPECT_EQ(rb->constraints(), RigidBodyConstraints());
    // One unknown name makes the whole text fail, even though the name before it is valid.
    EXPECT_FALSE(f->fromText(rb, "FreezePositionZ|Sideways"));
    EXPECT_TRUE(f->fromText(rb, "FreezePositionX|FreezePositionY|FreezePositionZ"));
    // Three single axes set one by one read back as the group name, because together they are the
    // same bits.
    EXPECT_EQ(f->toText(rb), "FreezePosition");
    EXPECT_TRUE(rb->type()->field("isKinematic")->fromText(rb, "false"));
    EXPECT_FALSE(rb->isKinematic());
}

// These mistakes stop the load instead of falling back to a default. The message leads from file
// to object to component and field.
TEST_F(PhysicsSceneTest, BadPhysicsDataNamesTheField) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"objects": [ {"name": "Car", "components": [ {"type": "RigidBody", "constraints": ["FreezeSideways"]} ]} ]})",
         "Test.scene.json: Car > RigidBody.constraints: unknown constraint \"FreezeSideways\""},
        {R"({"objects": [ {"name": "Car", "components": [ {"type": "RigidBody", "constraints": "FreezeAll"} ]} ]})",
         "Test.scene.json: Car > RigidBody.constraints: expected list of constraint names, got "
         "string"},
        {R"({"objects": [ {"name": "Wall", "components": [ {"type": "MeshCollider", "sharedMesh": "../wall"} ]} ]})",
         "Test.scene.json: Wall > MeshCollider.sharedMesh: no asset named \"../wall\""},
    };
    for (auto& [doc, message] : cases) {
        EXPECT_EQ(failure(doc), message);
        // A failed load must not leave a half-built "Car" or "Wall" behind, which would also be in
        // the scene when the next case runs.
        EXPECT_TRUE(Engine::activeScene()->objects().empty()) << message;
    }
}

TEST_F(PhysicsSceneTest, ImpossibleSizesAreRefusedWithAWarningNamingFileObjectAndField) {
    struct Case {
        const char* component;  // one component on "Car"
        const char* warning;    // after "Test.scene.json: Car > "
        // A dotted path such as "suspensionSpring.spring" names a member inside a record field.
        const char* field;      // as the console reads it afterwards
        const char* kept;
    };
    const Case cases[] = {
        {R"({"type": "WheelCollider", "radius": -1, "steerAngle": 5})",
         "WheelCollider.radius: must be above 0, got -1; left at 0.5", "radius", "0.5"},
        {R"({"type": "WheelCollider", "radius": 0})",
         "WheelCollider.radius: must be above 0, got 0; left at 0.5", "radius", "0.5"},
        {R"({"type": "WheelCollider", "suspensionDistance": 0})",
         "WheelCollider.suspensionDistance: must be above 0, got 0; left at 0.3",
         "suspensionDistance", "0.3"},
        {R"({"type": "WheelCollider", "suspensionSpring": {"spring": -5, "damper": 100}})",
         "WheelCollider.suspensionSpring: spring: must be above 0, got -5; left as it was",
         "suspensionSpring.spring", "35000"},
        {R"({"type": "WheelCollider", "suspensionSpring": {"damper": -1}})",
         "WheelCollider.suspensionSpring: damper: must be at least 0, got -1; left as it was",
         "suspensionSpring.damper", "4500"},
        {R"({"type": "BoxCollider", "size": [2, -1, 4]})",
         "BoxCollider.size: must be at least 0 on every axis, got [2,-1,4]; left at 1,1,1", "size",
         "1,1,1"},
        {R"({"type": "SphereCollider", "radius": -3})",
         "SphereCollider.radius: must be above 0, got -3; left at 0.5", "radius", "0.5"},
        {R"({"type": "CapsuleCollider", "height": -2})",
         "CapsuleCollider.height: must be at least 0, got -2; left at 2", "height", "2"},
        {R"({"type": "CharacterController", "radius": -1})",
         "CharacterController.radius: must be above 0, got -1; left at 0.5", "radius", "0.5"},
        {R"({"type": "CharacterController", "stepOffset": -0.3})",
         "CharacterController.stepOffset: must be at least 0, got -0.3; left at 0.3", "stepOffset",
         "0.3"},
        {R"({"type": "RigidBody", "mass": -1})",
         "RigidBody.mass: must be above 0, got -1; left at 1", "mass", "1"},
    };
    for (const Case& c : cases) {
        // Cleared per case, so that the count of exactly one below belongs to this component
        // alone.
        Logger::clear();
        // Doubled braces are fmt's escape for literal ones; the single {} takes the component's
        // JSON.
        auto roots = load(fmt::format(
            R"({{"objects": [ {{"name": "Car", "components": [ {} ]}} ]}})", c.component));
        ASSERT_EQ(roots.size(), 1u) << c.component;
        EXPECT_EQ(Logger::count(std::string("Test.scene.json: Car > ") + c.warning), 1u)
            << c.component;
        // Relies on the component from the file being the last one in the object's list.
        Component* comp = roots[0]->components().back().get();
        std::string path = c.field;
        // The field accessors take an untyped pointer, so the type itself converts the base
        // pointer to the address they work on.
        void* self = comp->type()->cast(comp);
        // Keeps the part before the dot: "suspensionSpring.spring" looks up "suspensionSpring".
        // Without a dot, find gives npos and substr returns the whole name.
        const FieldInfo* f = comp->type()->field(path.substr(0, path.find('.')));
        ASSERT_TRUE(f) << c.field;
        if (path.find('.') == std::string::npos) {
            EXPECT_EQ(f->toText(self), c.kept) << c.component;
        } else {
            // The cast is unchecked and holds because the dotted rows are WheelCollider rows. A
            // dotted row for another component needs its own branch.
            auto* wc = static_cast<WheelCollider*>(comp);
            EXPECT_EQ(fmt::format("{}", path.ends_with("spring") ? wc->suspensionSpring.spring
                                                                 : wc->suspensionSpring.damper),
                      c.kept)
                << c.component;
        }
        // Removes this "Car" before the next case loads another one of the same name.
        Engine::destroyImmediate(roots[0]);
    }
    // The rest of a record is still read, and the console's set refuses the same values.
    auto roots = load(R"({"objects": [ {"name": "Car", "components": [
        {"type": "WheelCollider", "suspensionSpring": {"spring": -5, "damper": 100}} ]} ]})");
    auto* wheel = roots[0]->GetComponent<WheelCollider>();
    // The bad spring in the same record did not stop the damper after it from being stored.
    EXPECT_EQ(wheel->suspensionSpring.damper, 100);
    const FieldInfo* radius = wheel->type()->field("radius");
    // A refused text returns false and leaves the value alone: radius is still the default 0.5
    // before "0.4" is accepted.
    EXPECT_FALSE(radius->fromText(wheel, "-1"));
    EXPECT_EQ(wheel->radius, 0.5f);
    EXPECT_TRUE(radius->fromText(wheel, "0.4"));
    EXPECT_EQ(wheel->radius, 0.4f);
}

// Springs in a list: a refused value in one entry leaves the other entries and fields alone.
struct SpringRack : Behaviour {
    std::vector<JointSpring> springs;
};
// Registration gives the loader the type name and the field that the JSON in the next test uses.
REGISTER(SpringRack).FIELD(springs);

TEST_F(PhysicsSceneTest, ARefusedValueInAListKeepsTheRestOfTheList) {
    Logger::clear();
    auto roots = load(R"({"objects": [ {"name": "Rack", "components": [ {"type": "SpringRack",
        "springs": [ {"spring": 100}, {"spring": -1, "damper": 7}, {"spring": 300} ]} ]} ]})");
    const auto& springs = roots[0]->GetComponent<SpringRack>()->springs;
    ASSERT_EQ(springs.size(), 3u);
    EXPECT_EQ(springs[0].spring, 100);
    // The refused -1 leaves this entry at the spring default of 35000, not at its neighbour's 100,
    // while its damper still takes the 7 from the file.
    EXPECT_EQ(springs[1].spring, 35000);
    EXPECT_EQ(springs[1].damper, 7);
    EXPECT_EQ(springs[2].spring, 300);
    // The warning adds the index of the entry, counted from 0, between the field and the member.
    EXPECT_EQ(Logger::count("Test.scene.json: Rack > SpringRack.springs: [1]: spring: must be "
                            "above 0, got -1; left as it was"),
              1u);
}

// The setters refuse the same values as the loader, but there is no file to name, so the warning
// gives the component and its object.
TEST_F(PhysicsSceneTest, ImpossibleSizesFromCodeAreRefusedLikeABadMass) {
    GameObject* go = Engine::createObject("Crate");
    auto* box = go->AddComponent<BoxCollider>();
    auto* ball = go->AddComponent<SphereCollider>();
    auto* pill = go->AddComponent<CapsuleCollider>();
    Logger::clear();
    box->setSize({2, -1, 4});
    ball->setRadius(0);
    pill->setRadius(-1);
    pill->setHeight(-1);
    EXPECT_EQ(box->size(), Vector3::one());
    EXPECT_EQ(ball->radius(), 0.5f);
    EXPECT_EQ(pill->radius(), 0.5f);
    EXPECT_EQ(pill->height(), 2);
    EXPECT_TRUE(Logger::contains("BoxCollider on \"Crate\": size must be at least 0"));
    EXPECT_TRUE(Logger::contains("SphereCollider on \"Crate\": radius must be above 0, got 0"));
    // One warning for the radius and one for the height; a refused value does not silence the
    // next.
    EXPECT_EQ(Logger::count("CapsuleCollider on \"Crate\""), 2u);
    // Zero is within the limit for a box axis, unlike a sphere's radius, where 0 was refused
    // above.
    box->setSize({2, 0, 4});  // a flat box is a fine trigger
    EXPECT_EQ(box->size(), (Vector3{2, 0, 4}));
}

}  // namespace
}  // namespace eng::testing
