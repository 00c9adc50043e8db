/*
 * Loads scenes written as JSON text and checks that physics components receive the fields given
 * there, or that loading fails with a message naming the faulty field. Text is parsed, built into
 * the active scene and finished before a test looks at the objects. The good scene is also used to
 * check the text form of fields, which reads and writes the same component through its type
 * information.
 */
#include "platform/core/scene_file.h"
#include "platform/render/mesh.h"
#include "tests/physics/physics_fixture.h"

namespace eng::testing {
namespace {

class PhysicsSceneTest : public PhysicsTest {
protected:
    // Returns the top-level objects only; children are reached through them. The name passed along
    // is the one that error messages start with.
    std::vector<GameObject*> load(const std::string& text) {
        auto roots =
            loadObjects(nlohmann::json::parse(text), *Engine::activeScene(), "Test.scene.json");
        Engine::finishBuilding(roots);
        return roots;
    }
    // Gives the loader's message, or "loaded" if nothing went wrong, so a missing error shows up
    // as a plain text mismatch. Other exceptions, such as a JSON syntax error, pass through and
    // fail the test.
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
    // Wheel and Front are children of Car and do not count.
    ASSERT_EQ(roots.size(), 3u);
    auto* mc = roots[0]->GetComponent<MeshCollider>();
    ASSERT_TRUE(mc);
    // Compares with what Mesh::Load() gives for the same name, so the scene's string must lead to
    // that very mesh.
    EXPECT_EQ(mc->sharedMesh(), Mesh::Load("ramp"));
    auto* rb = roots[1]->GetComponent<RigidBody>();
    EXPECT_EQ(rb->mass(), 800);
    EXPECT_EQ(rb->drag(), 0.5f);
    EXPECT_TRUE(rb->isKinematic());
    // The file's list of names is joined into one set of flags.
    EXPECT_EQ(rb->constraints(), RigidBodyConstraints(RigidBodyConstraints::FreezePositionZ |
                                                      RigidBodyConstraints::FreezeRotation));
    EXPECT_EQ(roots[1]->GetComponent<BoxCollider>()->size(), (Vector3{1.6f, 0.5f, 3.6f}));
    auto* wheel = roots[1]->GetComponentInChildren<WheelCollider>();
    EXPECT_EQ(wheel->suspensionSpring.spring, 30000);
    EXPECT_EQ(wheel->steerAngle, 10);
    auto* front =
        roots[1]->transform()->Find("Front")->gameObject()->GetComponent<SphereCollider>();
    EXPECT_TRUE(front->isTrigger());
    // The attached body is checked after a step has run. Neither child has a RigidBody of its own,
    // so both must report the one on their parent.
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
    // The text follows a fixed order, not the order in the file, where FreezePositionZ came first.
    EXPECT_EQ(f->toText(rb), "FreezeRotation|FreezePositionZ");
    EXPECT_TRUE(f->fromText(rb, "None"));
    EXPECT_EQ(rb->constraints(), RigidBodyConstraints());
    // One unknown name makes the whole text fail, even though the other is valid.
    EXPECT_FALSE(f->fromText(rb, "FreezePositionZ|Sideways"));
    EXPECT_TRUE(f->fromText(rb, "FreezePositionX|FreezePositionY|FreezePositionZ"));
    // All three position axes together are written under their shared name.
    EXPECT_EQ(f->toText(rb), "FreezePosition");
    EXPECT_TRUE(rb->type()->field("isKinematic")->fromText(rb, "false"));
    EXPECT_FALSE(rb->isKinematic());
}

TEST_F(PhysicsSceneTest, BadPhysicsDataNamesTheField) {
    // Each message reads as file, object, component and field, then the reason. The second case
    // gives a single string where a list is needed, so it fails on the kind of value before any
    // name is looked up.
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
        // A failed load must leave no half-built objects behind; this also means that each case
        // starts from an empty scene.
        EXPECT_TRUE(Engine::activeScene()->objects().empty()) << message;
    }
}

}  // namespace
}  // namespace eng::testing
