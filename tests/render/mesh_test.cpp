/*
 * Checks the built-in primitive shapes, the text format for meshes, meshes made from code and
 * meshes loaded from files. Load finds all but the parsed ones by name, and repeated loads share
 * one object. The parser and Create throw on bad input, whereas Load logs the reason and returns
 * null. The file tests use a temporary content folder and put the usual root back afterwards.
 */
#include "platform/render/mesh.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "tests/core/vector_near.h"

namespace eng {
namespace {

using testing::expectNear;

struct PrimitiveCase {
    const char* name;
    // Opposite corners of the expected bounds. The cylinder is 2 high and 1 across, while the box,
    // sphere and ramp fit a unit cube.
    Vector3 lo, hi;
};

class Primitives : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(Primitives, AreClosedOverTheirBoundsWithOutwardFaces) {
    const auto& c = GetParam();
    auto m = Mesh::Load(c.name);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, c.name);
    EXPECT_EQ(Mesh::Load(c.name), m);  // shared
    ASSERT_GT(m->triangleCount(), 0);
    ASSERT_EQ(m->triangles.size() % 3, 0u);
    ASSERT_EQ(m->uv.size(), m->vertices.size());
    ASSERT_EQ(m->normals.size(), m->vertices.size());
    expectNear(m->boundsMin(), c.lo, 1e-4f);
    expectNear(m->boundsMax(), c.hi, 1e-4f);
    Vector3 mid;  // inside, as they are convex
    for (auto& v : m->vertices) mid += v / float(m->vertices.size());
    for (int t = 0; t < m->triangleCount(); ++t) {
        const int* i = &m->triangles[size_t(t) * 3];
        Vector3 a = m->vertices[size_t(i[0])], b = m->vertices[size_t(i[1])],
                cc = m->vertices[size_t(i[2])];
        // The cross product follows the order of the corners, so a triangle wound the wrong way
        // gives a vector that points inwards.
        Vector3 face = Vector3::Cross(b - a, cc - a);
        // A triangle with almost no area has no usable direction.
        if (face.magnitude() < 1e-8f) continue;
        // the plane has no inside: it faces up
        Vector3 out = std::string(c.name) == "plane" ? Vector3::up() : (a + b + cc) / 3 - mid;
        EXPECT_GT(Vector3::Dot(face, out), 0) << "triangle " << t;
        // The stored normal only has to lie on the same side as the face, because smooth shapes
        // have normals that lean away from it.
        EXPECT_GT(Vector3::Dot(m->normals[size_t(i[0])], face), 0) << "triangle " << t;
    }
}

// The generator at the end uses the shape name as the test's suffix, so names may contain only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Mesh, Primitives,
    ::testing::Values(PrimitiveCase{"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      PrimitiveCase{"cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                      PrimitiveCase{"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      PrimitiveCase{"plane", {-5, 0, -5}, {5, 0, 5}},
                      PrimitiveCase{"ramp", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mesh, RampClimbsTowardsPlusZ) {
    auto m = Mesh::Load("ramp");
    for (auto& v : m->vertices) {
        // The bounds test puts the ramp's top at y 0.5, so there are vertices that pass this
        // filter, and they must all lie on the +z edge.
        if (v.y > 0.4f) {
            EXPECT_NEAR(v.z, 0.5f, 1e-5f);
        }
    }
}

struct BadText {
    const char* name;
    const char* text;
    const char* message;
};

class BadMeshText : public ::testing::TestWithParam<BadText> {};

TEST_P(BadMeshText, IsRefusedNamingTheLine) {
    try {
        Mesh::Parse(GetParam().text);
        // FAIL() records the failure and returns, so the handler below sees only what Parse
        // throws.
        FAIL() << "parsed";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mesh, BadMeshText,
    ::testing::Values(
        BadText{"ShortVertex", "v 0 0 0 1\n", "line 1: a vertex takes 5 or 8 numbers, got 4"},
        BadText{"NotANumber", "# a comment\nv 0 0 x 0 0\n", "line 2: \"x\" is not a number"},
        BadText{"NotFinite", "v 0 0 inf 0 0\n", "line 1: \"inf\" is not a number"},
        BadText{"MixedNormals", "v 0 0 0 0 0 0 1 0\nv 1 0 0 0 0\n",
                "line 2: normals are given for some vertices, not all"},
        BadText{"IndexAhead", "v 0 0 0 0 0\nf 0 0 1\n", "line 2: vertex 1 is not defined above"},
        BadText{"NegativeIndex", "v 0 0 0 0 0\nf 0 0 -1\n",
                "line 2: vertex -1 is not defined above"},
        BadText{"TwoIndices", "v 0 0 0 0 0\nf 0 0\n", "line 2: a triangle takes 3 vertex indices"},
        BadText{"FourIndices", "v 0 0 0 0 0\nf 0 0 0 0\n",
                "line 2: a triangle takes 3 vertex indices"},
        BadText{"UnknownRecord", "vt 0 0\n", "line 1: unknown record \"vt\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mesh, TextGivesPositionsCoordinatesAndFaceNormals) {
    Mesh m = Mesh::Parse("v 0 0 0  0 0\nv 0 0 1  0 1   # far corner\nv 1 0 0  1 0\nf 0 1 2\n");
    ASSERT_EQ(m.vertices.size(), 3u);
    EXPECT_EQ(m.triangles, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m.uv[1], (Vector2{0, 1}));
    // No normals are given, so they come from the face: the edges (0, 0, 1) and (1, 0, 0) have the
    // cross product (0, 1, 0), which is up.
    for (auto& n : m.normals) expectNear(n, {0, 1, 0});
}

TEST(Mesh, CreateRefusesInconsistentData) {
    EXPECT_THROW(Mesh::Create("", {}, {}), std::invalid_argument);
    // In turn: two indices do not make a triangle, index 1 does not exist with one vertex, two
    // texture coordinates do not match one vertex, and a position must be finite.
    EXPECT_THROW(Mesh::Create("m", {{0, 0, 0}}, {0, 0}), std::invalid_argument);
    EXPECT_THROW(Mesh::Create("m", {{0, 0, 0}}, {0, 0, 1}), std::invalid_argument);
    EXPECT_THROW(Mesh::Create("m", {{0, 0, 0}}, {0, 0, 0}, {{0, 0}, {1, 1}}),
                 std::invalid_argument);
    EXPECT_THROW(Mesh::Create("m", {{0, NAN, 0}}, {}), std::invalid_argument);
    auto m = Mesh::Create("made", {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2});
    EXPECT_EQ(Mesh::Load("made"), m);
    // Texture coordinates were left out, so they are filled in to match the three vertices.
    EXPECT_EQ(m->uv.size(), 3u);
}

class MeshFiles : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gearloft_mesh_" + std::to_string(::getpid()));
    void SetUp() override {
        std::filesystem::create_directories(dir / "meshes" / "props");
        std::ofstream(dir / "meshes" / "props" / "tri.mesh") << "v 0 0 0 0 0\nv 0 0 1 0 1\n"
                                                                "v 1 0 0 1 0\nf 0 1 2\n";
        // One vertex is defined, so the face fails at index 1.
        std::ofstream(dir / "meshes" / "broken.mesh") << "v 0 0 0 0 0\nf 0 1 2\n";
        Assets::setRoot(dir.string());
        // This fixture does not build on WorldTest, so it clears the log itself; an old message
        // could otherwise satisfy the checks.
        Logger::clear();
    }
    void TearDown() override {
        Assets::setRoot(GEARLOFT_CONTENT_DIR);
        std::filesystem::remove_all(dir);
    }
};

TEST_F(MeshFiles, LoadsByNameAndRefusesWhatItCannotUse) {
    auto tri = Mesh::Load("props/tri");
    ASSERT_TRUE(tri);
    EXPECT_EQ(tri->triangleCount(), 1);
    EXPECT_EQ(Mesh::Load("props/tri"), tri);
    EXPECT_FALSE(Mesh::Load("../outside"));
    EXPECT_TRUE(Logger::contains("mesh name \"../outside\" is not a valid asset name"));
    EXPECT_FALSE(Mesh::Load("missing"));
    EXPECT_TRUE(Logger::contains("mesh \"missing\" not found"));
    // The parser's exception does not reach the caller here: its text, with the line number, ends
    // up in the log.
    EXPECT_FALSE(Mesh::Load("broken"));
    EXPECT_TRUE(Logger::contains("line 2: vertex 1 is not defined above"));
    // a new folder forgets what the old one gave, primitives stay
    Assets::setRoot(GEARLOFT_CONTENT_DIR);
    EXPECT_FALSE(Mesh::Load("props/tri"));
    EXPECT_TRUE(Mesh::Load("box"));
}

}  // namespace
}  // namespace eng
