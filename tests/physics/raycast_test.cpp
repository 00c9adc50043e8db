/*
 * Casts rays into small scenes built through the fixture and checks what comes back in the
 * RaycastHit. The first tests cover plain colliders: the fields of a hit, the range limit, layers,
 * triggers and the order of several hits. The later ones cover mesh colliders, where a hit also
 * carries a triangle index and a texture coordinate, and where the collider may hang under a
 * moving body or have no mesh yet.
 */
#include "platform/render/mesh.h"
#include "tests/physics/physics_fixture.h"

namespace eng::testing {
namespace {

class RaycastTest : public PhysicsTest {};

TEST_F(RaycastTest, ReportsPointNormalDistanceAndCollider) {
    auto* g = ground();
    RaycastHit hit;
    // The direction has length 2, yet the distance must come out as 10, the drop from y 10 to y 0
    // in world units. Counted in lengths of the direction it would be 5.
    ASSERT_TRUE(Physics::Raycast({3, 10, 4}, {0, -2, 0}, hit));
    expectNear(hit.point, {3, 0, 4}, 1e-3f);
    expectNear(hit.normal, {0, 1, 0}, 1e-3f);
    EXPECT_NEAR(hit.distance, 10, 1e-3f);
    EXPECT_EQ(hit.collider, g);
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.triangleIndex, -1);
    // The ground is 10 away, so a limit of 9.5 ends the ray just above it.
    EXPECT_FALSE(Physics::Raycast({3, 10, 4}, {0, -1, 0}, hit, 9.5f));
    EXPECT_FALSE(Physics::Raycast({3, 10, 4}, {0, 1, 0}, hit));
    // A zero direction points nowhere and counts as a miss.
    EXPECT_FALSE(Physics::Raycast({3, 10, 4}, {0, 0, 0}, hit));
}

TEST_F(RaycastTest, TriggersOnlyWhenAskedAndLayersByMask) {
    ground();
    // Going down from y 10, the ray meets the shelf's top at 5.1, then the zone's at 3, then the
    // ground at 0.
    auto* zone = box("Zone", {0, 2, 0}, {2, 2, 2}, true);
    auto* shelf = box("Shelf", {0, 5, 0}, {2, 0.2f, 2});
    shelf->gameObject()->layer = 4;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, shelf);
    // Clearing bit 4 takes out the shelf's layer. The zone's layer is still in the mask, but
    // triggers are skipped by default, so the ray reaches the ground.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 100, ~(1u << 4)));
    EXPECT_EQ(hit.collider->gameObject()->name, "Ground");
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 100, ~(1u << 4), true));
    EXPECT_EQ(hit.collider, zone);
    shelf->gameObject()->layer = Physics::kIgnoreRaycastLayer;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Ground");

    // kAllLayers brings back the shelf, which the default mask now leaves out. The hits are
    // expected nearest first.
    auto all = Physics::RaycastAll({0, 10, 0}, {0, -1, 0}, 100, Physics::kAllLayers, true);
    std::vector<std::string> names;
    for (auto& h : all) names.push_back(h.collider->gameObject()->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Shelf", "Zone", "Ground"}));
}

// A unit square on the ground with texture coordinates equal to its x and z, placed scaled,
// turned and moved, so the hit has to come back through the whole transform.
TEST_F(RaycastTest, MeshHitGivesTriangleAndTextureCoordinate) {
    // The diagonal x = z splits the square: triangle 0 holds the points with z above x, triangle 1
    // those with z below x. So uv (0.25, 0.75) belongs to triangle 0 and (0.75, 0.25) to triangle
    // 1.
    auto quad = Mesh::Create("test_quad", {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}},
                             {0, 1, 2, 0, 2, 3}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    GameObject* go = object("Decal", {10, 1, -4});
    go->transform()->setLocalScale({2, 1, 3});
    go->transform()->setRotation(Quaternion::Euler(0, 90, 0));
    auto* mc = go->AddComponent<MeshCollider>();
    mc->setSharedMesh(quad);
    struct Case {
        Vector2 uv;
        int triangle;
    };
    for (Case c : {Case{{0.25f, 0.75f}, 0}, Case{{0.75f, 0.25f}, 1}, Case{{0.5f, 0.9f}, 0}}) {
        SCOPED_TRACE(::testing::Message() << "uv " << c.uv.x << "," << c.uv.y);
        // For uv (0.25, 0.75) the scale gives (0.5, 0, 2.25) before the turn and the move are
        // applied.
        Vector3 at = go->transform()->TransformPoint({c.uv.x, 0, c.uv.y});
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(at + Vector3{0, 5, 0}, {0, -1, 0}, hit));
        EXPECT_EQ(hit.collider, mc);
        EXPECT_EQ(hit.triangleIndex, c.triangle);
        EXPECT_NEAR(hit.textureCoord.x, c.uv.x, 1e-3f);
        EXPECT_NEAR(hit.textureCoord.y, c.uv.y, 1e-3f);
        expectNear(hit.point, at, 1e-3f);
        // from below the normal turns to face the ray too
        ASSERT_TRUE(Physics::Raycast(at - Vector3{0, 5, 0}, {0, 1, 0}, hit));
        expectNear(hit.normal, {0, -1, 0}, 1e-3f);
    }
    // convex, the same mesh is a solid hull without triangles
    mc->setConvex(true);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(
        go->transform()->TransformPoint({0.5f, 0, 0.5f}) + Vector3{0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, mc);
    EXPECT_EQ(hit.triangleIndex, -1);
}

TEST_F(RaycastTest, AMeshColliderOnAMovingBodyIsHitWhereTheBodyIs) {
    GameObject* car = object("Car", {0, 0, 0});
    auto* rb = car->AddComponent<RigidBody>();
    rb->setIsKinematic(true);
    GameObject* shell = object("Shell", {0, 0, 0}, car->transform());
    auto* mc = shell->AddComponent<MeshCollider>();
    mc->setSharedMesh(Mesh::Load("box"));
    car->transform()->setPosition({20, 0, 0});
    steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({20, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, mc);
    EXPECT_EQ(hit.rigidbody, rb);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    EXPECT_GE(hit.triangleIndex, 0);
    // Nothing may be left behind at the place where the body started.
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
}

TEST_F(RaycastTest, AMeshColliderWithoutAMeshWarnsAndIsNotThere) {
    auto* mc = object("Empty", {0, 0, 0})->AddComponent<MeshCollider>();
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_TRUE(Logger::contains("mesh collider on \"Empty\" has no mesh"));
    // The same ray hits as soon as the mesh is set, with no step in between.
    mc->setSharedMesh(Mesh::Load("box"));
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
}

}  // namespace
}  // namespace eng::testing
