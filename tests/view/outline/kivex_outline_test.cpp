/*
 * Checks the outline component against small meshes built in code, from the smoothing of normals
 * to the mask and fill materials it adds to renderers and takes away again. Most tests give an
 * object its renderer first and the component second, because the component gathers renderers as
 * it wakes. Waking also writes stored or smoothed normals to uv3 and adds the combined submesh.
 * Mode, colour and width only reach the materials on the next frame, or through a direct call to
 * UpdateMaterialProperties. The set of prepared meshes is static, so a second component on the
 * same mesh finds the work done.
 */
#include "view/outline/kivex_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/render/mesh_renderer.h"
#include "tests/core/vector_near.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using namespace gearloft;
using eng::testing::expectNear;
using Mode = Kivex_Outline::Mode;

namespace {

// The 24-vertex cube: four vertices per face, each with its face's normal.
std::shared_ptr<Mesh> cube(const std::string& name) {
    std::vector<Vector3> v, n;
    std::vector<int> tris;
    const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 normal = axes[a] * side;
            // The other two axes span the face, taken in cyclic order. For a = 0 and side = -1 the
            // normal is (-1, 0, 0), u is y and w is z, so the face's corners run (-1, -1, -1),
            // (-1, -1, 1), (-1, 1, -1), (-1, 1, 1). Every coordinate comes out as exactly 1 or -1,
            // so the three faces meeting at a corner give equal positions, which grouping by
            // position depends on.
            const Vector3 u = axes[(a + 1) % 3], w = axes[(a + 2) % 3];
            const int base = int(v.size());
            for (float su : {-1.0f, 1.0f})
                for (float sw : {-1.0f, 1.0f}) {
                    v.push_back(normal + u * su + w * sw);
                    n.push_back(normal);
                }
            for (int i : {0, 1, 2, 1, 3, 2}) tris.push_back(base + i);
        }
    return Mesh::Create(name, v, tris, {}, n);
}

// A strip of `parts` quads (two triangles each), one submesh per quad.
std::shared_ptr<Mesh> strip(const std::string& name, int parts) {
    // Neighbouring quads share a column of two vertices. With parts = 2 there are 6 vertices, 12
    // indices and the submeshes {0, 6} and {6, 6}. The mesh gets no normals.
    std::vector<Vector3> v;
    std::vector<int> tris;
    for (int p = 0; p <= parts; ++p) {
        v.push_back({float(p), 0, 0});
        v.push_back({float(p), 1, 0});
    }
    auto m = Mesh::Create(name, v, {});
    for (int p = 0; p < parts; ++p) {
        const int b = p * 2;
        for (int i : {b, b + 1, b + 2, b + 1, b + 3, b + 2}) m->triangles.push_back(i);
        m->submeshes.push_back({p * 6, 6});
    }
    // A single quad is left with no submesh entries at all, so the one-part case in the combining
    // test expects an empty list.
    if (parts == 1) m->submeshes.clear();
    return m;
}

// Every call makes new objects, and the tests compare material lists by pointer, so two lists
// match only when they hold the very same materials.
std::vector<std::shared_ptr<Material>> materials(int n) {
    std::vector<std::shared_ptr<Material>> out;
    for (int i = 0; i < n; ++i)
        out.push_back(std::make_shared<Material>("slot" + std::to_string(i)));
    return out;
}

// Sets up a world for each test, with helpers meant to be used in order: drawn() builds the
// renderers, then outlined() adds the component to the root of them. A renderer added or shown
// after that is not among those the component gathered on waking.
class OutlineTest : public eng::testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Stand-ins for the resource materials until the drawing side ships its own.
        for (const char* name : {Kivex_Outline::kMaskMaterial, Kivex_Outline::kFillMaterial})
            if (!Material::Load(name)) Material::Create(name);
        // Cleared last, so log checks in a test see only what its own body caused.
        Logger::clear();
    }

    // A shown object with a mesh renderer; `parent` hangs it under another.
    static MeshRenderer* drawn(const char* name, std::shared_ptr<Mesh> mesh, int slots,
                               GameObject* parent = nullptr) {
        GameObject* go = Engine::createObject(name);
        if (parent) go->transform()->SetParent(parent->transform());
        auto* r = go->AddComponent<MeshRenderer>();
        r->sharedMesh = std::move(mesh);
        r->sharedMaterials = materials(slots);
        return r;
    }
    // Added to a hidden object, so fields are set before it wakes, as a scene file does.
    template <class Setup>
    static Kivex_Outline* outlined(GameObject* go, Setup setup) {
        // The earlier active state is put back rather than forced on, so an object that was
        // already hidden stays hidden and its component does not wake here.
        const bool was = go->activeSelf();
        go->SetActive(false);
        auto* o = go->AddComponent<Kivex_Outline>();
        setup(*o);
        go->SetActive(was);
        return o;
    }
    static Kivex_Outline* outlined(GameObject* go) {
        return outlined(go, [](Kivex_Outline&) {});
    }
};

TEST_F(OutlineTest, SmoothsNormalsAcrossSharedPositions) {
    // Lengths of the expected sums: three perpendicular unit normals add up to (1, 1, 1), of
    // length sqrt(3), and two add up to a vector of length sqrt(2).
    const float r3 = 1 / std::sqrt(3.0f);
    const float r2 = 1 / std::sqrt(2.0f);
    struct Case {
        const char* what;
        std::vector<Vector3> positions, normals, want;
    };
    // Vertices with equal positions get the normalised sum of their normals, and a group of one is
    // passed through untouched, so (0, 2, 0) keeps its length of 2. A sum of zero has to give a
    // zero vector, not the NaN that dividing by its length would produce. The match is exact: one
    // float step apart already makes two groups, though +0 and -0 compare equal and must also
    // group together.
    const Case cases[] = {
        {"opposite normals cancel", {{1, 2, 3}, {1, 2, 3}}, {{0, 1, 0}, {0, -1, 0}}, {{}, {}}},
        {"a lone vertex keeps its own, unnormalised",
         {{0, 0, 0}, {1, 0, 0}},
         {{0, 2, 0}, {1, 0, 0}},
         {{0, 2, 0}, {1, 0, 0}}},
        {"+0 and -0 are one position",
         {{0, 1, 0}, {-0.0f, 1, -0.0f}},
         {{1, 0, 0}, {0, 0, 1}},
         {{r2, 0, r2}, {r2, 0, r2}}},
        {"a hair apart is apart",
         {{1, 1, 1}, {1, 1, std::nextafter(1.0f, 2.0f)}},
         {{1, 0, 0}, {0, 0, 1}},
         {{1, 0, 0}, {0, 0, 1}}},
        {"three of a group and one alone",
         {{5, 5, 5}, {9, 9, 9}, {5, 5, 5}, {5, 5, 5}},
         {{1, 0, 0}, {0, 0, 3}, {0, 1, 0}, {0, 0, 1}},
         {{r3, r3, r3}, {0, 0, 3}, {r3, r3, r3}, {r3, r3, r3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only positions and normals are filled in, so smoothing must work without triangles or
        // submeshes. The result runs parallel to the vertices, one entry each.
        Mesh m;
        m.vertices = c.positions;
        m.normals = c.normals;
        auto got = Kivex_Outline::SmoothNormals(m);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) expectNear(got[i], c.want[i], 1e-6f);
    }

    // The cube: each corner's three vertices point along the corner's diagonal.
    auto box = cube("outline cube");
    auto got = Kivex_Outline::SmoothNormals(*box);
    ASSERT_EQ(got.size(), 24u);
    for (size_t i = 0; i < got.size(); ++i) {
        const Vector3 p = box->vertices[i];
        // Coordinates are 1 or -1, so scaling by r3 gives the unit diagonal: the corner (1, -1, 1)
        // expects (r3, -r3, r3) at all three of its vertices.
        expectNear(got[i], Vector3{p.x * r3, p.y * r3, p.z * r3}, 1e-6f);
    }
}

TEST_F(OutlineTest, CombinesSubmeshesOnlyWhenEverySlotHasOne) {
    using Parts = std::vector<Mesh::SubMesh>;
    struct Case {
        const char* what;
        int parts, slots;
        Parts want;
    };
    // The range added covers all the parts: three of 6 indices give {0, 18}, two give {0, 12}. It
    // is added only to a mesh of more than one part, and only when there are at least as many
    // slots as parts; with three parts and two slots the list must not change.
    const Case cases[] = {
        {"one part stays one part", 1, 3, {}},
        {"three parts, three slots: a fourth of all", 3, 3, {{0, 6}, {6, 6}, {12, 6}, {0, 18}}},
        {"two parts, three slots: a third of all", 2, 3, {{0, 6}, {6, 6}, {0, 12}}},
        {"three parts, two slots: as it was", 3, 2, {{0, 6}, {6, 6}, {12, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = strip("outline strip", c.parts);
        // Copied before the call to show that parts already lying end to end need no new indices.
        // The combined range can simply span the existing ones.
        const auto triangles = m->triangles;
        Kivex_Outline::CombineSubmeshes(*m, materials(c.slots));
        ASSERT_EQ(m->submeshes.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(m->submeshes[i].firstIndex, c.want[i].firstIndex) << i;
            EXPECT_EQ(m->submeshes[i].indexCount, c.want[i].indexCount) << i;
        }
        EXPECT_EQ(m->triangles, triangles);
    }

    // Parts out of order: the new one still takes the triangles part by part.
    auto m = strip("outline shuffled", 2);
    // The parts are now {6, 6} and {0, 6}, so no single range over the old indices follows their
    // order. The combined part therefore needs 12 indices of its own, appended from index 12 on.
    std::swap(m->submeshes[0], m->submeshes[1]);
    const auto first = m->triangles;
    Kivex_Outline::CombineSubmeshes(*m, materials(2));
    ASSERT_EQ(m->submeshes.size(), 3u);
    EXPECT_EQ(m->submeshes[2].firstIndex, 12);
    EXPECT_EQ(m->submeshes[2].indexCount, 12);
    // Part order puts the second quad's six indices before the first quad's.
    std::vector<int> all(first.begin() + 6, first.end());
    all.insert(all.end(), first.begin(), first.begin() + 6);
    EXPECT_EQ(std::vector<int>(m->triangles.begin() + 12, m->triangles.end()), all);
}

// The second object finds the mesh prepared: its own stored normals are not used and no
// third part is added.
TEST_F(OutlineTest, PreparesASharedMeshOnce) {
    auto mesh = strip("outline shared", 2);
    // Builds a full-length list whose x value marks which object it came from, so the contents of
    // uv3 tell whose normals were used.
    auto stored = [&](float x) {
        Kivex_Outline::ListVector3 v;
        v.data.assign(mesh->vertices.size(), Vector3{x, 0, 0});
        return v;
    };
    MeshRenderer* a = drawn("A", mesh, 2);
    MeshRenderer* b = drawn("B", mesh, 2);
    // Read after both renderers exist and before either outline wakes, so the difference counts
    // only the changes made by preparing the mesh.
    const unsigned before = mesh->revision();
    outlined(a->gameObject(), [&](Kivex_Outline& o) {
        o.bakeKeys = {mesh};
        o.bakeValues = {stored(1)};
    });
    outlined(b->gameObject(), [&](Kivex_Outline& o) {
        o.bakeKeys = {mesh};
        o.bakeValues = {stored(2)};
    });
    ASSERT_EQ(mesh->uv3.size(), mesh->vertices.size());
    // An x of 1 belongs to the first object; a 2 would mean the second had overwritten the shared
    // mesh.
    for (const Vector3& v : mesh->uv3) EXPECT_EQ(v.x, 1);
    EXPECT_EQ(mesh->submeshes.size(), 3u);
    EXPECT_EQ(mesh->revision(), before + 1);
    EXPECT_TRUE(Kivex_Outline::registeredMeshes.count(mesh));
}

TEST_F(OutlineTest, PushesTheModesDepthTestsAndWidth) {
    struct Case {
        Mode mode;
        float maskTest, fillTest, width;
    };
    // Expected values per mode: the mask's depth test, the fill's depth test and the width.
    // SilhouetteOnly pushes a width of 0 although the component is set to 2.5. Mode(9) is none of
    // the named modes, so the depth tests and the width must keep the -1 written beforehand, while
    // the colour is still pushed.
    const Case cases[] = {
        {Mode::OutlineAll, 8, 8, 2.5f},    {Mode::OutlineVisible, 8, 4, 2.5f},
        {Mode::OutlineHidden, 8, 5, 2.5f}, {Mode::OutlineAndSilhouette, 4, 8, 2.5f},
        {Mode::SilhouetteOnly, 4, 5, 0},   {Mode(9), -1, -1, -1},
    };
    MeshRenderer* r = drawn("Car", cube("outline push"), 1);
    Kivex_Outline* o = outlined(r->gameObject());
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Material& mask = *o->outlineMaskMaterial;
        Material& fill = *o->outlineFillMaterial;
        // The same two materials serve all cases, so they are reset each time. Otherwise a value
        // left by the previous mode could pass for one just pushed.
        mask.SetFloat("_ZTest", -1);
        fill.SetFloat("_ZTest", -1);
        fill.SetFloat("_OutlineWidth", -1);
        fill.SetColor("_OutlineColor", Color::clear());
        o->setOutlineWidth(2.5f);
        o->setOutlineColor({0.2f, 0.4f, 0.6f, 1});
        o->setOutlineMode(c.mode);
        o->UpdateMaterialProperties();
        EXPECT_EQ(mask.GetFloat("_ZTest"), c.maskTest);
        EXPECT_EQ(fill.GetFloat("_ZTest"), c.fillTest);
        EXPECT_EQ(fill.GetFloat("_OutlineWidth"), c.width);
        EXPECT_EQ(fill.GetColor("_OutlineColor"), (Color{0.2f, 0.4f, 0.6f, 1}));
        // The colour goes to the fill material alone.
        EXPECT_FALSE(mask.HasColor("_OutlineColor"));
    }
}

TEST_F(OutlineTest, EnablingAddsItsCopiesAndDisablingTakesOnlyThoseAway) {
    MeshRenderer* body = drawn("Car", cube("outline body"), 1);
    MeshRenderer* wheel = drawn("Wheel", cube("outline wheel"), 2, body->gameObject());
    MeshRenderer* hidden = drawn("Driver", cube("outline driver"), 1, body->gameObject());
    // Hidden before the outline is added, so this renderer is not gathered: it keeps its single
    // material and its mesh is not prepared.
    hidden->gameObject()->SetActive(false);
    const auto bodyOwn = body->sharedMaterials;
    Kivex_Outline* o = outlined(body->gameObject());

    ASSERT_TRUE(o->outlineMaskMaterial && o->outlineFillMaterial);
    EXPECT_EQ(o->outlineMaskMaterial->name, "OutlineMask (Instance)");
    EXPECT_EQ(o->outlineFillMaterial->name, "OutlineFill (Instance)");
    // The component works on its own copies, so a colour or mode set on one object does not alter
    // the loaded material.
    EXPECT_NE(o->outlineMaskMaterial, Material::Load(Kivex_Outline::kMaskMaterial));
    ASSERT_EQ(o->renderers.size(), 2u);
    // The mask comes first and the fill second, both after the renderer's own materials. The
    // copies are read at the time of the call, so this also holds after the outline is enabled
    // again.
    auto withOutline = [&](std::vector<std::shared_ptr<Material>> own) {
        own.push_back(o->outlineMaskMaterial);
        own.push_back(o->outlineFillMaterial);
        return own;
    };
    EXPECT_EQ(body->sharedMaterials, withOutline(bodyOwn));
    ASSERT_EQ(wheel->sharedMaterials.size(), 4u);
    EXPECT_EQ(hidden->sharedMaterials.size(), 1u);
    EXPECT_TRUE(hidden->sharedMesh->uv3.empty());

    // The paint shop swaps the body's paint and adds a decal while the outline shows.
    auto paint = std::make_shared<Material>("paint");
    auto decal = std::make_shared<Material>("decal");
    body->sharedMaterials[0] = paint;
    // The list is now paint, mask, fill, decal. Disabling must pick out its two copies by
    // identity: cutting the last two entries would remove the decal and leave the mask, and
    // restoring a saved list would bring back the old paint.
    body->sharedMaterials.push_back(decal);
    o->setEnabled(false);
    EXPECT_EQ(body->sharedMaterials, (std::vector<std::shared_ptr<Material>>{paint, decal}));
    EXPECT_EQ(wheel->sharedMaterials.size(), 2u);

    o->setEnabled(true);
    EXPECT_EQ(body->sharedMaterials, withOutline({paint, decal}));
}

TEST_F(OutlineTest, AColourChangeShowsOnTheNextFrameOnly) {
    Kivex_Outline* o = outlined(drawn("Gate", cube("outline gate"), 1)->gameObject());
    Material& fill = *o->outlineFillMaterial;
    // The first frame pushes the defaults, white and a width of 2, and clears needsUpdate, which
    // gives the colour change a known start.
    frame();
    EXPECT_FALSE(o->needsUpdate);
    EXPECT_EQ(fill.GetColor("_OutlineColor"), Color::white());
    EXPECT_EQ(fill.GetFloat("_OutlineWidth"), 2);

    o->setOutlineColor(Color::red());
    // The setter only raises the flag. The material keeps its old colour until the frame that
    // follows.
    EXPECT_TRUE(o->needsUpdate);
    EXPECT_EQ(fill.GetColor("_OutlineColor"), Color::white());
    frame();
    EXPECT_EQ(fill.GetColor("_OutlineColor"), Color::red());
    const auto version = fill.version();
    frame();
    EXPECT_EQ(fill.version(), version);  // nothing changed, nothing pushed
}

TEST_F(OutlineTest, StoredNormalsFromASceneFileAreUsed) {
    auto kept = cube("outline stored");
    auto stale = cube("outline stale");
    nlohmann::json values = nlohmann::json::array();
    // Each y value is its vertex's index, so a list that is shifted, reordered or smoothed afresh
    // would not match. Smoothed normals would never have a y above 1.
    for (size_t i = 0; i < kept->vertices.size(); ++i) values.push_back({0, float(i), 0});
    const auto doc = nlohmann::json::parse(R"({ "objects": [
        { "name": "Spot", "components": [
            { "type": "Kivex_Outline", "outlineMode": "OutlineHidden", "outlineWidth": 4,
              "precomputeOutline": true,
              "bakeKeys": ["outline stored", "outline stale"],
              "bakeValues": [ { "data": [] }, { "data": [[1, 0, 0]] } ] } ],
          "children": [
            { "name": "Pad", "components": [
                { "type": "MeshRenderer", "sharedMesh": "outline stored" } ] },
            { "name": "Post", "components": [
                { "type": "MeshRenderer", "sharedMesh": "outline stale" } ] } ] } ] })");
    auto file = doc;
    // The first mesh gets 24 stored normals, matching its vertices, while the second keeps the
    // single one written in the text.
    file["objects"][0]["components"][0]["bakeValues"][0]["data"] = values;
    // The component wakes during loading, so uv3 is checked straight away, while the material
    // values further down need a frame first.
    auto roots = loadObjects(file, *Engine::activeScene(), "outline.scene.json");
    auto* o = roots.at(0)->GetComponent<Kivex_Outline>();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->OutlineMode(), Mode::OutlineHidden);
    ASSERT_EQ(kept->uv3.size(), 24u);
    for (size_t i = 0; i < 24; ++i) EXPECT_EQ(kept->uv3[i].y, float(i));
    // One stored for another shape of the mesh is not read past its end: smoothed afresh.
    EXPECT_EQ(stale->uv3, Kivex_Outline::SmoothNormals(*stale));
    EXPECT_EQ(Logger::count("stored normals for mesh \"outline stale\" are 1 for 24"), 1u);
    frame();
    EXPECT_EQ(o->outlineFillMaterial->GetFloat("_OutlineWidth"), 4);
    EXPECT_EQ(o->outlineFillMaterial->GetFloat("_ZTest"), 5);
}

TEST_F(OutlineTest, ValidatingBakesOrClearsTheStoredNormals) {
    auto mesh = cube("outline baked");
    MeshRenderer* r = drawn("Body", mesh, 1);
    // Two renderers share the cube and a third has the strip, so three renderers should give two
    // baked entries.
    drawn("Twin", mesh, 1, r->gameObject());
    drawn("Other", strip("outline baked strip", 1), 1, r->gameObject());
    Kivex_Outline* o = outlined(r->gameObject());
    // Clears needsUpdate, so finding it set later shows that OnValidate raised it.
    frame();

    o->precomputeOutline = true;
    o->OnValidate();
    EXPECT_TRUE(o->needsUpdate);
    ASSERT_EQ(o->bakeKeys.size(), 2u);  // the twin's mesh once
    EXPECT_EQ(o->bakeKeys[0], mesh);
    ASSERT_EQ(o->bakeValues.size(), 2u);
    EXPECT_EQ(o->bakeValues[0].data, Kivex_Outline::SmoothNormals(*mesh));

    // Keys and values are paired by index, so two keys with one value cannot be trusted to match.
    // Both lists must be rebuilt even though precomputeOutline has not changed.
    o->bakeValues.pop_back();  // out of step: both go, then a fresh bake
    o->OnValidate();
    EXPECT_EQ(o->bakeKeys.size(), 2u);
    EXPECT_EQ(o->bakeValues.size(), 2u);

    o->precomputeOutline = false;
    o->OnValidate();
    EXPECT_TRUE(o->bakeKeys.empty());
    EXPECT_TRUE(o->bakeValues.empty());
}

TEST_F(OutlineTest, AnObjectWithNoRenderersGetsNothingAndNoError) {
    GameObject* go = Engine::createObject("Empty");
    Kivex_Outline* o = outlined(go);
    // Leaves an update pending with no renderer to show it, so the next frame has to cope with an
    // empty list.
    o->setOutlineColor(Color::green());
    frame();
    o->setEnabled(false);
    frame();
    EXPECT_TRUE(o->renderers.empty());
    for (const LogLine& line : Logger::captured())
        EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

// Without the resource materials (a content folder that lacks them) the object is left as it
// was, with one error naming each missing material.
TEST(OutlineWithoutMaterials, LeavesTheObjectUnoutlinedAndSaysWhy) {
    // This is a plain test without the fixture, whose SetUp would create the very materials that
    // have to be absent. The engine is therefore reset by hand at both ends.
    Engine::reset();
    const std::string oldRoot = Assets::root();
    const auto empty = std::filesystem::temp_directory_path() / "gearloft-outline-no-content";
    std::filesystem::create_directories(empty);
    Assets::setRoot(empty.string());
    // Materials created in code can still be loaded after the root has changed, so the test can
    // only run in a process where no fixture test came before it. The old root is put back on this
    // way out too, since later tests load through it.
    if (Material::Load(Kivex_Outline::kMaskMaterial)) {
        Assets::setRoot(oldRoot);
        GTEST_SKIP() << "stand-ins made by code earlier in this process";
    }
    Logger::clear();
    GameObject* go = Engine::createObject("Car");
    auto* r = go->AddComponent<MeshRenderer>();
    r->sharedMesh = cube("outline unpainted");
    r->sharedMaterials = materials(1);
    auto* o = go->AddComponent<Kivex_Outline>();
    Engine::frame(1.0 / 60.0);
    // Switching off and on again must neither add materials nor log again, so the counts below
    // still expect one line for each material.
    o->setEnabled(false);
    o->setEnabled(true);
    EXPECT_EQ(r->sharedMaterials.size(), 1u);
    EXPECT_EQ(Logger::count("Kivex_Outline on Car: no material \"Materials/OutlineMask\""), 1u);
    EXPECT_EQ(Logger::count("Kivex_Outline on Car: no material \"Materials/OutlineFill\""), 1u);
    Assets::setRoot(oldRoot);
    Engine::reset();
}

}  // namespace
