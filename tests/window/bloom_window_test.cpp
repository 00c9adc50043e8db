// The bloom post effect, checked by the pixels around a small bright object in the dark.
#include <algorithm>

#include "platform/render/bloom_effect.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/widgets.h"
#include "tests/window/window_fixture.h"

namespace gearloft::testing {
namespace {

using namespace eng;

int brightness(Rgb p) { return std::max({p.r, p.g, p.b}); }

class BloomWindowTest : public WindowTest {
protected:
    // A black camera looking at a small white unlit box in the middle of the picture.
    static Camera* darkScene(float size = 0.3f) {
        GameObject* box = Engine::createObject("Lamp");
        box->transform()->setLocalScale({size, size, size});
        auto* r = box->AddComponent<MeshRenderer>();
        r->sharedMesh = Mesh::Load("box");
        auto m = Material::Create("TestLamp", "Unlit/Color");
        m->setColor(Color::white());
        r->setSharedMaterial(m);
        GameObject* go = Engine::createObject("Main");
        go->transform()->setPosition({0, 0, -6});
        go->transform()->LookAt({0, 0, 0});
        auto* c = go->AddComponent<Camera>();
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = Color{0.05f, 0.05f, 0.05f, 1};
        return c;
    }
    // The white pixels' bounds right of fromX: x0, y0 (from the top), x1, y1 inclusive.
    struct Box {
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    };
    static Box whiteBounds(const Image8& img, int fromX = 0) {
        Box b;
        for (int y = 0; y < img.height; ++y)
            for (int x = fromX; x < img.width; ++x)
                if (brightness(pixel(img, x, y)) > 240) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
        return b;
    }
    // The largest difference of any channel over the area.
    static int maxDiff(const Image8& a, const Image8& b, int x0, int y0, int x1, int y1) {
        int d = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb p = pixel(a, x, y), q = pixel(b, x, y);
                d = std::max({d, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            }
        return d;
    }
};

TEST_F(BloomWindowTest, TheBrightObjectGlowsIntoItsSurroundingsOnlyWhileEnabled) {
    Camera* cam = darkScene();
    auto* bloom = cam->gameObject()->AddComponent<BloomEffect>();
    bloom->setEnabled(false);
    frames();
    const Image8 off = window->readPixels();
    const Box b = whiteBounds(off);
    ASSERT_GT(b.x1 - b.x0, 10) << "the lamp is on screen";
    ASSERT_LT(b.x1 - b.x0, 200);
    const int cy = (b.y0 + b.y1) / 2, cx = (b.x0 + b.x1) / 2;
    // A few pixels outside each side of the lamp, and far from it.
    const std::pair<int, int> near[] = {
        {b.x1 + 4, cy}, {b.x0 - 4, cy}, {cx, b.y0 - 4}, {cx, b.y1 + 4}};
    for (auto [x, y] : near) EXPECT_LE(brightness(pixel(off, x, y)), 16) << x << "," << y;

    bloom->setEnabled(true);
    frames();
    const Image8 on = window->readPixels();
    for (auto [x, y] : near)
        EXPECT_GE(brightness(pixel(on, x, y)), brightness(pixel(off, x, y)) + 40)
            << "glow next to the lamp at " << x << "," << y;
    // Further out the glow fades; far away the picture is as it was.
    EXPECT_GT(brightness(pixel(on, b.x1 + 4, cy)), brightness(pixel(on, b.x1 + 24, cy)));
    EXPECT_LE(maxDiff(on, off, 0, 0, 300, 200), 2) << "far corner";
    EXPECT_LE(maxDiff(on, off, 980, 520, 1280, 720), 2) << "far corner";
    EXPECT_TRUE(brightness(pixel(on, cx, cy)) > 240) << "the lamp itself stays white";

    bloom->setEnabled(false);
    frames();
    EXPECT_LE(maxDiff(window->readPixels(), off, 0, 0, 1280, 720), 1)
        << "switched off: the next frame is the plain picture again";
}

TEST_F(BloomWindowTest, ItsFieldsSetTheThresholdTheStrengthAndTheSpread) {
    Camera* cam = darkScene();
    auto* bloom = cam->gameObject()->AddComponent<BloomEffect>();
    frames();
    const Image8 base = window->readPixels();
    const Box b = whiteBounds(base);
    const int cy = (b.y0 + b.y1) / 2;
    auto glowAt = [&](int dx) { return brightness(pixel(window->readPixels(), b.x1 + dx, cy)); };
    const int normal = glowAt(4);

    bloom->intensity = 2 * bloom->intensity;
    frames();
    EXPECT_GT(glowAt(4), normal + 20) << "stronger";
    bloom->intensity = 0;
    frames();
    EXPECT_LE(glowAt(4), 16) << "no intensity, no glow";

    bloom->intensity = BloomEffect{}.intensity;
    bloom->threshold = 1;  // nothing is brighter than white
    frames();
    EXPECT_LE(glowAt(4), 16);

    bloom->threshold = BloomEffect{}.threshold;
    const int wideBefore = glowAt(24);
    bloom->downsample = 2 * bloom->downsample;
    frames();
    EXPECT_GT(glowAt(24), wideBefore + 4) << "a smaller blur picture spreads further";
    bloom->downsample = 0;  // out of range: the nearest that works
    frames();
    EXPECT_GT(glowAt(4), 16);
}

TEST_F(BloomWindowTest, ACameraIntoARenderTextureBloomsItsTexture) {
    Camera* cam = darkScene(1.2f);  // as large in the small texture as on the screen
    cam->targetTexture = RenderTexture::Create("TestBloomTarget", 320, 180);
    auto* bloom = cam->gameObject()->AddComponent<BloomEffect>();
    bloom->setEnabled(false);
    frames();
    const Image8 off = window->readTexture(cam->targetTexture);
    ASSERT_EQ(off.width, 320);
    const Box b = whiteBounds(off);
    ASSERT_GT(b.x1, b.x0);
    const int cy = (b.y0 + b.y1) / 2;
    bloom->setEnabled(true);
    frames();
    const Image8 on = window->readTexture(cam->targetTexture);
    EXPECT_GE(brightness(pixel(on, b.x1 + 4, cy)), brightness(pixel(off, b.x1 + 4, cy)) + 40);
    EXPECT_LE(maxDiff(on, off, 0, 0, 60, 40), 2);
}

TEST_F(BloomWindowTest, TheUiCanvasDrawsOverTheBloomedPictureAndDoesNotGlow) {
    Camera* cam = darkScene();
    cam->gameObject()->AddComponent<BloomEffect>();
    // A white square on the canvas, left of the lamp: 60 x 60 reference units at (-600, 0),
    // window pixels 220 to 260 across and 340 to 380 down.
    GameObject* canvas = Engine::createObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* square = Engine::createObject("Square");
    square->transform()->SetParent(canvas->transform());
    auto* img = square->AddComponent<Image>();
    img->rect.anchoredPosition = {-600, 0};
    img->rect.sizeDelta = {60, 60};
    img->color = Color::white();
    frames(2);
    const Image8 on = window->readPixels();
    ASSERT_GT(brightness(pixel(on, 240, 360)), 240) << "the square is drawn";
    const Box lamp = whiteBounds(on, 400);
    EXPECT_GT(brightness(pixel(on, lamp.x1 + 4, (lamp.y0 + lamp.y1) / 2)), 40) << "the lamp glows";
    for (auto [x, y] : {std::pair{214, 360}, {266, 360}, {240, 334}, {240, 386}})
        EXPECT_LE(brightness(pixel(on, x, y)), 16) << "no glow beside the square at " << x;
}

}  // namespace
}  // namespace gearloft::testing
