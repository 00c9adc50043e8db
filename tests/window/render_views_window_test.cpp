// Cameras' views and the renderer's passes, checked by the pixels they draw.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_view.h"
#include "tests/window/window_fixture.h"

namespace gearloft::testing {
namespace {

using namespace eng;

// Draws small scenes of flat-coloured boxes in a real window and judges the renderer by the
// result. The scenes are built from the camera, material and box helpers, stepped with the
// fixture's frames(), then read back as pixels, as the window's draw list or as its stats. Flat
// pure colours on a black clear let the three colour tests tell which object a pixel belongs to,
// since black passes none of them. Draw list, stats and pixels describe the frames already
// stepped, so a change to the scene needs another frames() before it can be checked.
bool isRed(Rgb p) { return p.r > 150 && p.g < 60 && p.b < 60; }
bool isBlue(Rgb p) { return p.b > 150 && p.r < 60 && p.g < 60; }
bool isGreen(Rgb p) { return p.g > 150 && p.r < 60 && p.b < 60; }

class RenderViewsTest : public WindowTest {
protected:
    // The position is set before LookAt, because the direction to the target depends on where the
    // object stands.
    static Camera* camera(const char* name, Vector3 at, Vector3 lookAt) {
        GameObject* go = Engine::createObject(name);
        go->transform()->setPosition(at);
        go->transform()->LookAt(lookAt);
        auto* c = go->AddComponent<Camera>();
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = Color::black();
        return c;
    }
    static std::shared_ptr<Material> flat(const char* name, Color c,
                                          const char* shader = "Unlit/Color") {
        auto m = Material::Create(name, shader);
        m->setColor(c);
        return m;
    }
    // The layer sits on the game object, where a camera's cullingMask picks it out by bit: layer 8
    // is tested against 1 << 8.
    static MeshRenderer* box(const char* name, Vector3 at, std::shared_ptr<Material> m,
                             int layer = 0, Vector3 scale = Vector3::one()) {
        GameObject* go = Engine::createObject(name);
        go->layer = layer;
        go->transform()->setPosition(at);
        go->transform()->setLocalScale(scale);
        auto* r = go->AddComponent<MeshRenderer>();
        r->sharedMesh = Mesh::Load("box");
        r->setSharedMaterial(std::move(m));
        return r;
    }
    // Counts draw items, not renderers: one with three material slots gives 3. The pointer is only
    // compared, never followed.
    static int drawnOf(const Window& w, const MeshRenderer* r) {
        const auto& items = w.drawList().items();
        return int(std::count_if(items.begin(), items.end(),
                                 [r](const DrawItem& it) { return it.renderer == r; }));
    }
};

TEST_F(RenderViewsTest, ACameraIntoARenderTextureDrawsOnlyTheLayersItAsksFor) {
    constexpr int kCanvasLayer = 8;
    // The city on the default layer, the canvas on its own, side by side.
    box("City", {-1.5f, 0, 0}, flat("TestCity", Color::blue()));
    box("Canvas", {1.5f, 0, 0}, flat("TestCanvas", Color::red()), kCanvasLayer);
    Camera* main = camera("Main", {0, 0, -6}, {0, 0, 0});
    // Every bit but bit 8. Both cameras stand in the same place with both boxes in view, so the
    // masks alone decide what each picture holds.
    main->cullingMask = ~(1 << kCanvasLayer);
    Camera* painter = camera("CanvasCamera", {0, 0, -6}, {0, 0, 0});
    painter->cullingMask = 1 << kCanvasLayer;
    // 128 by 72 has the window's 16:9 shape, so the canvas camera frames the boxes as the main one
    // does.
    painter->targetTexture = RenderTexture::Create("TestLiveryCanvas", 128, 72);
    frames();

    const Image8 canvas = window->readTexture(painter->targetTexture);
    ASSERT_EQ(canvas.width, 128);
    EXPECT_GT(count(canvas, 0, 0, 128, 72, isRed), 100) << "the canvas camera sees its layer";
    EXPECT_EQ(count(canvas, 0, 0, 128, 72, isBlue), 0) << "and not the city";
    const Image8 screen = window->readPixels();
    EXPECT_GT(count(screen, 0, 0, 1280, 720, isBlue), 1000) << "the main camera sees the city";
    EXPECT_EQ(count(screen, 0, 0, 1280, 720, isRed), 0) << "and not the canvas it masks out";
}

TEST_F(RenderViewsTest, ARendererDisabledHiddenOrDestroyedLeavesTheDrawListAtOnce) {
    camera("Main", {0, 0, -6}, {0, 0, 0});
    MeshRenderer* a = box("A", {-1, 0, 0}, flat("TestA", Color::red()));
    MeshRenderer* b = box("B", {1, 0, 0}, flat("TestB", Color::blue()));
    frames();
    EXPECT_EQ(drawnOf(*window, a), 1);
    // Both boxes count here; this is the baseline for the drop to 1 below.
    EXPECT_EQ(window->stats().drawn, 2);

    a->setEnabled(false);
    frames();
    EXPECT_EQ(drawnOf(*window, a), 0) << "disabled";
    EXPECT_EQ(window->stats().drawn, 1);
    EXPECT_EQ(count(window->readPixels(), 0, 0, 1280, 720, isRed), 0);

    // One box comes back in the same frame as the other goes, so the list must follow both changes
    // and not just shrink.
    a->setEnabled(true);
    b->gameObject()->SetActive(false);
    frames();
    EXPECT_EQ(drawnOf(*window, a), 1) << "enabled again";
    EXPECT_EQ(drawnOf(*window, b), 0) << "its object hidden";

    b->gameObject()->SetActive(true);
    // A destroy is carried out at the end of the frame it was asked in: gone from the next.
    Destroy(a->gameObject());
    // The first frame may still draw A, as its destroy is carried out at the end; the second is
    // built without it. From here on the pointer a must not be followed, so the checks go by the
    // list's size and by B.
    frames(2);
    EXPECT_EQ(window->drawList().items().size(), 1u) << "destroyed: only B is left";
    EXPECT_EQ(drawnOf(*window, b), 1);
    EXPECT_EQ(count(window->readPixels(), 0, 0, 1280, 720, isRed), 0);
}

TEST_F(RenderViewsTest, TheHigherDepthDrawsOverTheLowerWhateverTheEnableOrder) {
    box("Near", {0, 0, 0}, flat("TestNear", Color::green()));
    // Enabled first, drawn last: the overlay camera keeps what is under it.
    Camera* over = camera("Over", {0, 0, -6}, {0, 0, 0});
    // Clears depth but leaves colour, so the red already laid down by the lower camera survives
    // around the box.
    over->clearFlags = CameraClearFlags::Depth;
    // Under keeps its default depth, and the test relies on that lying between this 1 and the -1
    // set later.
    over->depth = 1;
    Camera* under = camera("Under", {0, 0, -6}, {0, 0, 0});
    under->backgroundColor = Color::red();
    under->cullingMask = 0;  // clears to red and draws nothing
    frames();
    Image8 img = window->readPixels();
    // The box covers the middle of the 1280 by 720 picture, while the corner pixel shows only a
    // clear.
    EXPECT_TRUE(isGreen(pixel(img, 640, 360))) << "the box, drawn by the higher camera";
    EXPECT_TRUE(isRed(pixel(img, 5, 5))) << "the lower camera's clear around it";

    // Lower now, the box camera draws first and the red clear wipes it.
    over->depth = -1;
    frames();
    img = window->readPixels();
    EXPECT_TRUE(isRed(pixel(img, 640, 360)));
}

TEST_F(RenderViewsTest, EachMaterialSlotDrawsItsSubmeshAndExtraSlotsTheLastAgain) {
    camera("Main", {0, 0, -6}, {0, 0, 0});
    // Two quads facing the camera, left and right: submesh 0 and 1.
    auto mesh = twoQuads("TestTwoParts");
    // Each pair is a first index and an index count: the mesh has 12 indices, 0 to 5 for the left
    // quad and 6 to 11 for the right.
    mesh->submeshes = {{0, 6}, {6, 6}};
    GameObject* go = Engine::createObject("TwoParts");
    auto* r = go->AddComponent<MeshRenderer>();
    r->sharedMesh = mesh;
    r->sharedMaterials = {flat("TestLeft", Color::red()), flat("TestRight", Color::blue())};
    frames();
    Image8 img = window->readPixels();
    const Vector3 left = Camera::allCameras()[0]->WorldToScreenPoint({-1, 0, 0});
    const Vector3 right = Camera::allCameras()[0]->WorldToScreenPoint({1, 0, 0});
    // Screen points count y from the bottom and pixel() from the top, hence 719 - y: a point at
    // height 360 is read from row 359.
    EXPECT_TRUE(isRed(pixel(img, int(left.x), 719 - int(left.y))));
    EXPECT_TRUE(isBlue(pixel(img, int(right.x), 719 - int(right.y))));

    // A third slot draws over the last part again, as an outline does.
    r->sharedMaterials.push_back(flat("TestOver", Color::green()));
    frames();
    // One item per slot: slots 0 and 1 draw submeshes 0 and 1, and slot 2, past the end, draws
    // submesh 1 again. Left therefore stays red and only right turns green.
    EXPECT_EQ(drawnOf(*window, r), 3);
    img = window->readPixels();
    EXPECT_TRUE(isRed(pixel(img, int(left.x), 719 - int(left.y))));
    EXPECT_TRUE(isGreen(pixel(img, int(right.x), 719 - int(right.y))));
}

TEST_F(RenderViewsTest, OpaqueDrawsFirstThenTransparentBackToFront) {
    Camera* cam = camera("Main", {0, 0, -6}, {0, 0, 0});
    // Half see-through, coloured by their glow alone; the nearer is made first, the opaque
    // wall behind them last.
    auto glass = [](const char* name, Color glow) {
        auto m = Material::Create(name, "Standard/Transparent");
        // Black at half alpha adds no surface colour, so light cannot disturb the blend worked out
        // below.
        m->setColor(Color{0, 0, 0, 0.5f});
        m->SetColor("_EmissionColor", glow);
        return m;
    };
    box("NearGlass", {0, 0, -1}, glass("TestGreenGlass", Color::green()), 0, {2, 2, 0.1f});
    box("FarGlass", {0, 0, 0}, glass("TestRedGlass", Color::red()), 0, {2, 2, 0.1f});
    box("Wall", {0, 0, 2}, flat("TestWall", Color::blue()), 0, {6, 6, 0.1f});
    frames();
    const Vector3 s = cam->WorldToScreenPoint({0, 0, 0});
    const Rgb p = pixel(window->readPixels(), int(s.x), 719 - int(s.y));
    // Wall, then red over it, then green over both: a quarter red and blue, half green.
    EXPECT_NEAR(p.b, 64, 12) << "the wall shows through both: it was drawn before them";
    EXPECT_NEAR(p.r, 64, 12);
    EXPECT_NEAR(p.g, 128, 12) << "the nearer glass blends last";
}

TEST_F(RenderViewsTest, ACamerasPostEffectsDrawOverItsPicture) {
    Camera* cam = camera("Main", {0, 0, -6}, {0, 0, 0});
    cam->backgroundColor = Color::red();
    int ran = 0;
    registerPostEffect("TestTint", [&](const PostEffectTarget& t) {
        ++ran;
        EXPECT_EQ(&t.camera, cam);
        EXPECT_EQ(t.width, 1280);
        // A clear stands in for a real effect: it fills the target with green, which cannot be
        // mistaken for the red background.
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    });
    frames();
    EXPECT_EQ(ran, 0) << "a camera runs only the effects it names";
    EXPECT_TRUE(isRed(pixel(window->readPixels(), 640, 360)));

    // The unknown name comes first, to show that it is logged and skipped without stopping the
    // effect after it.
    cam->postEffects = {"TestNoSuchEffect", "TestTint"};
    frames();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(isGreen(pixel(window->readPixels(), 640, 360))) << "drawn over the picture";
    EXPECT_EQ(Logger::count("camera Main: no post effect \"TestNoSuchEffect\""), 1u);
    // The lambda refers to ran and cam, locals of this test, so null is registered under its name
    // before they go.
    registerPostEffect("TestTint", nullptr);
}

TEST_F(RenderViewsTest, AShaderThatDoesNotCompileNamesItsFileAndLine) {
    const auto path = std::filesystem::temp_directory_path() / "gearloft-broken.glsl";
    const std::string text =
        "// a broken shader\n"
        "#pragma vertex\n"
        "void main() { gl_Position = vec4(0.0); }\n"
        "#pragma fragment\n"
        "out vec4 c;\n"
        "void main() {\n"
        "    c = vec4(1.0) +;\n"
        "}\n";
    // The text is handed over directly and the path serves as its name in messages; the test
    // writes no file.
    const ShaderFile f = ShaderFile::Parse(text, path.string());
    try {
        gpu::Program p(f);
        FAIL() << "compiled";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind(path.string() + ":7: fragment shader", 0), 0u)
            << e.what();
    }
}

}  // namespace
}  // namespace gearloft::testing
