/*
 * Checks how materials, textures, render textures and sprites load from a content folder, and when
 * renderers share a material or get their own copy. Each test writes its files first and then
 * loads them by name. A refused file gives null and a logged reason, so the shared log is cleared
 * before a message is looked for. The renderer tests start from two materials on disk and follow
 * which slots still point at the shared asset.
 */
#include "platform/render/material.h"

#include "platform/core/reflection.h"
#include "platform/core/scene_file.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"
#include "tests/render/content_root.h"

using namespace eng;
using nlohmann::json;

namespace {

// The smallest renderer there is; the mesh renderer builds on the same base.
struct PlainRenderer : Renderer {};
// Registering the type lets a scene file name it, and the base brings in the sharedMaterials field
// that the scene test fills.
REGISTER(PlainRenderer).base<Renderer>();

class MaterialTest : public eng::testing::ContentRootTest {};

TEST_F(MaterialTest, MaterialFileGivesItsPropertiesAndIsShared) {
    // The picture must exist before the material is loaded, because a material naming an unknown
    // texture is refused as a whole.
    writePng("textures/body_grid.png", 256, 128);
    write("materials/CarBody.json", R"({ "shader": "Car/Paint",
        "colors": { "_Color": [0.8, 0.1, 0.1], "_EmissionColor": [0, 0, 0, 0.5] },
        "floats": { "_Glossiness": 0.9, "_Metallic": 0.3 },
        "textures": { "_MainTex": "body_grid", "_DetailAlbedoMap": null } })");
    auto m = Material::Load("CarBody");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "CarBody");
    EXPECT_EQ(m->shader, "Car/Paint");
    EXPECT_EQ(m->color(), Color(0.8f, 0.1f, 0.1f, 1));  // alpha 1 when left out
    EXPECT_EQ(m->GetColor("_EmissionColor"), Color(0, 0, 0, 0.5f));
    EXPECT_FLOAT_EQ(m->GetFloat("_Glossiness"), 0.9f);
    EXPECT_FLOAT_EQ(m->GetFloat("_Metallic"), 0.3f);
    ASSERT_NE(m->mainTexture(), nullptr);
    // This compares pointers: the material holds the same texture object that a load by name
    // returns.
    EXPECT_EQ(m->mainTexture(), Texture::Load("body_grid"));
    EXPECT_EQ(m->mainTexture()->width, 256);
    // A null in the file still counts as set, so the property is present with no texture, unlike
    // one the file never mentions.
    EXPECT_TRUE(m->HasTexture("_DetailAlbedoMap"));
    EXPECT_EQ(m->GetTexture("_DetailAlbedoMap"), nullptr);
    // What was never set reads as the default given.
    EXPECT_FALSE(m->HasFloat("_Cutoff"));
    EXPECT_FLOAT_EQ(m->GetFloat("_Cutoff", 0.5f), 0.5f);
    EXPECT_EQ(Material::Load("CarBody"), m);
    EXPECT_TRUE(Logger::captured().empty());

    // Every key is optional, so an empty object is a valid material with the default shader and
    // colour.
    write("materials/Plain.json", "{}");
    auto plain = Material::Load("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->shader, "Standard");
    EXPECT_EQ(plain->color(), Color::white());
}

TEST_F(MaterialTest, BadMaterialFilesAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        const char* body;  // nullptr: no file
        const char* why;
    };
    // Each row breaks one rule. 1e300 is a valid JSON number but too large for a float, so it is
    // refused like text.
    const Case cases[] = {
        {"Typo", R"({ "color": {} })", "unknown key \"color\""},
        {"ShortColour", R"({ "colors": { "_Color": [1, 0] } })",
         "colors._Color: expected a colour [r, g, b] or [r, g, b, a]"},
        {"TextColour", R"({ "colors": { "_Color": "red" } })",
         "colors._Color: expected a colour [r, g, b] or [r, g, b, a]"},
        {"TextFloat", R"({ "floats": { "_Metallic": "high" } })",
         "floats._Metallic: expected a finite number"},
        {"HugeFloat", R"({ "floats": { "_Metallic": 1e300 } })",
         "floats._Metallic: expected a finite number"},
        {"NoTexture", R"({ "textures": { "_MainTex": "nowhere" } })",
         "textures._MainTex: no texture named \"nowhere\""},
        {"ListOfColours", R"({ "colors": [1, 2, 3] })",
         "\"colors\" must be an object of property names"},
        {"EmptyShader", R"({ "shader": "" })", "\"shader\" must be a shader name"},
        {"Array", "[1, 2]", "expected a JSON object"},
        {"Broken", "{ \"colors\": ", "malformed JSON"},
        {"Missing", nullptr, "not found"},
    };
    for (const Case& c : cases) {
        if (c.body) write(fmt::format("materials/{}.json", c.name), c.body);
        // Clearing first makes the last captured line belong to this case.
        Logger::clear();
        EXPECT_EQ(Material::Load(c.name), nullptr) << c.name;
        // An empty log becomes an empty string, so a refusal without a message fails the checks
        // below instead of reading the back of an empty list.
        const std::string said = Logger::captured().empty() ? "" : Logger::captured().back().text;
        EXPECT_NE(said.find(fmt::format("material \"{}\"", c.name)), std::string::npos) << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << c.name << ": " << said;
    }
    Logger::clear();
    // No such file exists in this test, yet the reason given is the name itself and not a missing
    // file.
    EXPECT_EQ(Material::Load("../materials/CarBody"), nullptr);
    EXPECT_TRUE(Logger::contains("is not a valid asset name"));
}

TEST_F(MaterialTest, CodeMadeAssetsOutliveAChangeOfContentFolder) {
    write("materials/Road.json", R"({ "colors": { "_Color": [0.2, 0.2, 0.2] } })");
    writePng("textures/asphalt.png", 8, 8);
    auto road = Material::Load("Road");
    auto asphalt = Texture::Load("asphalt");
    auto neon = Material::Create("Neon", "Unlit/Color");
    auto canvas = RenderTexture::Create("LiveryCanvas", 1024, 512);
    // Setting even the same path drops what was read from files. The old road and asphalt are
    // still held here, so the reloaded objects cannot reuse their addresses and pass for them.
    Assets::setRoot(root_.string());
    EXPECT_NE(Material::Load("Road"), road) << "read again from the (new) folder";
    EXPECT_NE(Texture::Load("asphalt"), asphalt);
    // Assets made in code have no file to be read from again, so the lookup by name must still
    // return the same object.
    EXPECT_EQ(Material::Load("Neon"), neon);
    EXPECT_EQ(RenderTexture::Load("LiveryCanvas"), canvas);
    EXPECT_EQ(Texture::Load("LiveryCanvas"), canvas);

    // Bad arguments from code throw, whereas a bad file is logged and gives null.
    EXPECT_THROW(Material::Create(""), std::invalid_argument);
    EXPECT_THROW(Texture::Create("Flat", 0, 4), std::invalid_argument);
    EXPECT_THROW(RenderTexture::Create("Huge", RenderTexture::kMaxSize + 1, 4),
                 std::invalid_argument);
    // 12 is not one of the accepted depths 0, 16, 24 and 32.
    EXPECT_THROW(RenderTexture::Create("Odd", 4, 4, 12), std::invalid_argument);
}

TEST_F(MaterialTest, RenderTexturesComeFromTheirDescription) {
    write("textures/Mirror.rendertexture.json", R"({ "width": 512, "height": 256 })");
    write("textures/Shallow.rendertexture.json", R"({ "width": 64, "height": 64, "depth": 0 })");
    writePng("textures/plate.png", 32, 16);
    auto mirror = RenderTexture::Load("Mirror");
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->width, 512);
    EXPECT_EQ(mirror->height, 256);
    // Mirror leaves depth out and gets 24, while the explicit 0 in Shallow is kept and not taken
    // for a missing value.
    EXPECT_EQ(mirror->depth, 24);
    EXPECT_EQ(RenderTexture::Load("Shallow")->depth, 0);
    EXPECT_EQ(Texture::Load("Mirror"), mirror);
    // A picture is a texture, not something a camera can draw into.
    Logger::clear();
    EXPECT_EQ(RenderTexture::Load("plate"), nullptr);
    EXPECT_TRUE(Logger::contains("texture \"plate\" is not a render texture"));

    struct Case {
        const char* name;
        const char* body;
        const char* why;
    };
    const Case cases[] = {
        {"NoHeight", R"({ "width": 64 })", "needs \"height\""},
        {"Half", R"({ "width": 64.5, "height": 64 })", "\"width\" must be a whole number"},
        {"Zero", R"({ "width": 0, "height": 64 })", "size 0x64 is outside 1..4096"},
        {"Huge", R"({ "width": 16384, "height": 16384 })", "size 16384x16384 is outside 1..4096"},
        {"Deep", R"({ "width": 64, "height": 64, "depth": 8 })", "depth 8 is not 0, 16, 24 or 32"},
        {"Extra", R"({ "width": 64, "height": 64, "format": "RGB" })", "unknown key \"format\""},
    };
    for (const Case& c : cases) {
        write(fmt::format("textures/{}.rendertexture.json", c.name), c.body);
        Logger::clear();
        // Loading as a plain texture reads the description too, so the same refusals apply on this
        // path.
        EXPECT_EQ(Texture::Load(c.name), nullptr) << c.name;
        EXPECT_TRUE(Logger::contains(c.why)) << c.name;
    }
}

TEST_F(MaterialTest, PicturesAboveTheSizeLimitAreRefusedNamingTheFile) {
    struct Case {
        std::uint32_t w, h;
        bool taken;
    };
    // The limit holds for each side and includes 4096. A 4097 by 16 picture is refused though it
    // has far fewer pixels than the 4096 by 4096 one that is taken.
    const Case cases[] = {
        {4096, 4096, true}, {4097, 16, false}, {16, 16384, false}, {16384, 16384, false}};
    for (const Case& c : cases) {
        const std::string name = fmt::format("pic{}x{}", c.w, c.h);
        // A file is 29 bytes whatever size it claims, so even the largest case costs nothing to
        // write.
        writePng("textures/" + name + ".png", c.w, c.h);
        writePng("sprites/" + name + ".png", c.w, c.h);
        Logger::clear();
        auto tex = Texture::Load(name);
        auto sprite = Sprite::Load(name);
        EXPECT_EQ(tex != nullptr, c.taken) << name;
        EXPECT_EQ(sprite != nullptr, c.taken) << name;
        // A picture that is taken has no refusal to look for.
        if (c.taken) {
            EXPECT_EQ(tex->width, int(c.w));
            continue;
        }
        const std::string why =
            fmt::format("image size {}x{} is above the limit of 4096x4096", c.w, c.h);
        // Both loads ran after one clear, so each kind must have logged its full message exactly
        // once. The folder is the kind with an "s" added.
        for (const char* kind : {"texture", "sprite"})
            EXPECT_EQ(
                Logger::count(
                    fmt::format("{} \"{}\" refused: {}", kind, name,
                                (root_ / (std::string(kind) + "s") / (name + ".png")).string()) +
                    ": " + why),
                1u)
                << kind << " " << name;
    }
}

// Adds a white opaque material and a partly transparent black one, and builds renderers that use
// them in slots 0 and 1.
class RendererTest : public MaterialTest {
protected:
    void SetUp() override {
        // The base makes the content folder that the writes below need, so it must run first.
        MaterialTest::SetUp();
        write("materials/CarBody.json", R"({ "colors": { "_Color": [1, 1, 1] } })");
        write("materials/Glass.json", R"({ "colors": { "_Color": [0, 0, 0, 0.4] } })");
    }
    static PlainRenderer* car(const char* name) {
        auto* r = Engine::createObject(name)->AddComponent<PlainRenderer>();
        // Loading by name returns the shared asset, so every car made here points at the same two
        // materials until it asks for its own.
        r->sharedMaterials = {Material::Load("CarBody"), Material::Load("Glass")};
        return r;
    }
};

// Changing one car's paint must not repaint every car that shares the material.
TEST_F(RendererTest, OwnMaterialIsACopyMadeOnce) {
    PlainRenderer* a = car("CarA");
    PlainRenderer* b = car("CarB");
    auto shared = Material::Load("CarBody");
    ASSERT_FALSE(a->ownsMaterial(0));

    // Asking for the material is not a plain read: the first call puts a copy in slot 0 and marks
    // the slot as owned.
    auto mine = a->material();
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, shared);
    EXPECT_TRUE(a->ownsMaterial(0));
    mine->setColor(Color::red());
    EXPECT_EQ(a->material(), mine) << "the same copy from then on";
    // From now on the slot itself holds the copy, so the shared getter returns it as well and not
    // the asset.
    EXPECT_EQ(a->sharedMaterial(), mine);
    EXPECT_EQ(shared->color(), Color::white());
    EXPECT_EQ(b->sharedMaterial(), shared);
    EXPECT_EQ(b->sharedMaterial()->color(), Color::white());
    EXPECT_EQ(a->sharedMaterials[1], Material::Load("Glass")) << "other slots stay shared";

    // Changing the asset itself shows on every renderer that still shares it.
    shared->setColor(Color::blue());
    EXPECT_EQ(b->sharedMaterial()->color(), Color::blue());
    // The copy took its values when it was made, so later changes to the asset do not reach it.
    EXPECT_EQ(a->material()->color(), Color::red());

    // A new material in the slot drops the copy; asking again copies the new one.
    a->setSharedMaterial(Material::Load("Glass"));
    // Ownership belongs to the slot's present material. Were it kept, the next call would hand out
    // the Glass asset itself, and painting it would change every user.
    EXPECT_FALSE(a->ownsMaterial(0));
    auto second = a->material();
    EXPECT_NE(second, Material::Load("Glass"));
    EXPECT_EQ(second->color(), Color(0, 0, 0, 0.4f));

    // This copies all slots at once, where material() copied only the first.
    auto all = b->materials();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(b->ownsMaterial(0) && b->ownsMaterial(1));
    // A slot past the end gives null.
    EXPECT_EQ(b->material(5), nullptr);
}

TEST_F(RendererTest, SceneFilesNameMaterialsAndCopiesCarryOwnMaterials) {
    auto roots = loadObjects(json::parse(R"({ "objects": [ { "name": "Car", "components": [
        { "type": "PlainRenderer", "sharedMaterials": ["CarBody", "Glass"] } ] } ] })"),
                             *Engine::activeScene(), "cars.scene.json");
    auto* r = roots.front()->GetComponent<PlainRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sharedMaterial(), Material::Load("CarBody"));

    auto paint = r->material();
    paint->setColor(Color::green());
    // The copied renderer points at the original's painted material without owning it, so its
    // first request makes another copy. If it counted as the owner, painting one car would repaint
    // the other.
    GameObject* copy = Instantiate(r->gameObject());
    auto* rc = copy->GetComponent<PlainRenderer>();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->sharedMaterial(), paint) << "a copy shows the painted car, as it was";
    EXPECT_FALSE(rc->ownsMaterial(0));
    EXPECT_NE(rc->material(), paint);
    EXPECT_EQ(rc->material()->color(), Color::green());

    // An unknown material name fails the whole load instead of leaving an empty slot.
    EXPECT_THROW(loadObjects(json::parse(R"({ "objects": [ { "name": "Bad", "components": [
        { "type": "PlainRenderer", "sharedMaterials": ["Chrome"] } ] } ] })"),
                             *Engine::activeScene(), "cars.scene.json"),
                 LoadError);
}

TEST_F(RendererTest, OwnCopiesAreNotKeptAliveByTheirName) {
    std::string name;
    {
        PlainRenderer* r = car("Car");
        name = r->material()->name;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(name.rfind("CarBody (Instance ", 0), 0u) << name;
        // While its renderer lives, the copy can be found by name like any other material.
        EXPECT_EQ(Material::Load(name), r->material());
        // The name was saved as a string beforehand because the renderer is gone after this.
        Engine::destroyImmediate(r->gameObject());
    }
    Logger::clear();
    // The lookup by name must not own the copy. If it did, each repainted car would leave a
    // material behind for good.
    EXPECT_EQ(Material::Load(name), nullptr);
}

}  // namespace
