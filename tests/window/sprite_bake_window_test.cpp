// Sprites drawn by GL, and the bake: the canvas camera's picture read back from its frame
// buffer matches the one composed on the CPU for headless runs.
#include <algorithm>
#include <cmath>

#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/texture_bake.h"
#include "tests/window/window_fixture.h"

namespace gearloft::testing {
namespace {

using namespace eng;

// Compares sprites drawn by GL with the same scene composed on the CPU, and checks how sprites
// stack on screen. A canvas rig of one background quad and many varied stamps is drawn into a
// render texture, which is read back and set against composeCamera's picture of the same camera. A
// frame must be stepped before the read, since that is what fills the texture. The gradient
// pictures run red across and green down the rows, so a wrong flip or rotation changes the pixels;
// their side must be at least 2, as the steps divide by side - 1.
Image8 gradient(int side) {
    Image8 img{side, side, std::vector<std::uint8_t>(size_t(side) * size_t(side) * 4)};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = &img.rgba[size_t((y * side + x) * 4)];
            p[0] = std::uint8_t(x * 255 / (side - 1));
            p[1] = std::uint8_t(y * 255 / (side - 1));
            p[2] = 96;
            p[3] = 255;
        }
    return img;
}

class SpriteBakeWindowTest : public WindowTest {
protected:
    // The canvas rig: a background quad and the stamps, seen by an orthographic camera one
    // unit high into a render texture, far from the origin so the main view never sees it.
    Camera* canvasRig(int side) {
        GameObject* rig = Engine::createObject("brushContainer");
        rig->transform()->setPosition({100, 0, 0});
        GameObject* camGo = Engine::createObject("canvasCam");
        camGo->transform()->SetParent(rig->transform(), false);
        camGo->transform()->setLocalPosition({0, 0, -1});
        auto* cam = camGo->AddComponent<Camera>();
        cam->orthographic = true;
        // Half the view's height: the camera sees one unit by one, just what the background quad
        // covers.
        cam->orthographicSize = 0.5f;
        cam->nearClipPlane = 0.1f;
        cam->farClipPlane = 10;
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = {0, 0, 0, 1};
        cam->targetTexture = RenderTexture::Create("TestCanvas", side, side);

        GameObject* quad = Engine::createObject("background");
        quad->transform()->SetParent(rig->transform(), false);
        // The quad is 1.5 from the camera and the stamps are 1 away, so the stamps lie in front,
        // all within the clip planes.
        quad->transform()->setLocalPosition({0, 0, 0.5f});
        auto* mr = quad->AddComponent<MeshRenderer>();
        mr->sharedMesh =
            Mesh::Create("TestCanvasQuad",
                         {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}},
                         {0, 2, 1, 0, 3, 2}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        auto m = Material::Create("TestCanvasBase", "Unlit/Color");
        m->SetTexture("_MainTex", Texture::FromImage("TestCanvasGradient", gradient(64)));
        mr->setSharedMaterial(m);

        // Stamps of both kinds of picture: a file's and one held in memory.
        auto held = Texture::FromImage("TestStamp", gradient(16));
        for (int i = 0; i < 24; ++i) {
            GameObject* go = Engine::createObject("stamp");
            go->transform()->SetParent(rig->transform(), false);
            // Steps of 0.7 radians carry the 24 stamps about two and a half times round the
            // circle, so they overlap and their order matters.
            const float a = float(i) * 0.7f;
            go->transform()->setLocalPosition({0.35f * std::cos(a), 0.35f * std::sin(a), 0});
            go->transform()->setLocalRotation(Quaternion::Euler(0, 0, float(i) * 37));
            // A negative x scale mirrors every third stamp and turns its winding round, so both
            // paths must handle reversed quads.
            const float flip = i % 3 == 0 ? -1.0f : 1.0f;
            go->transform()->setLocalScale({flip * 0.3f, 0.3f, 1});
            auto* s = go->AddComponent<SpriteRenderer>();
            s->sprite = i % 2 ? Texture::Load("GarageDecal0") : held;
            // The 16-pixel gradient at 16 pixels per unit is one unit wide, 0.3 after the scale.
            s->pixelsPerUnit = i % 2 ? 64 : 16;
            // 7 and 24 share no factor, so each stamp gets an order of its own, unlike its
            // creation order: stamp 1 gets 7 and stamp 4 gets 4. No ties are left for the two
            // paths to break differently.
            s->sortingOrder = (i * 7) % 24;
            s->flipY = i % 5 == 0;
            // Tints vary by channel, and every fourth stamp from 1 is see-through at 0.6, so
            // blending is compared too.
            s->color = {1, 1 - float(i) / 30, float(i % 4) / 3, i % 4 == 1 ? 0.6f : 1};
        }
        return cam;
    }
};

TEST_F(SpriteBakeWindowTest, TheGlBakeAndTheCpuCompositorMakeTheSamePixels) {
    useBundledContent();
    Camera* cam = canvasRig(256);
    frames();
    Image8 gl, cpu;
    std::string why;
    ASSERT_TRUE(readRenderTexture(cam->targetTexture, gl, why)) << why;
    composeCamera(*cam, cpu);
    ASSERT_EQ(gl.width, 256);
    ASSERT_EQ(gl.rgba.size(), cpu.rgba.size());
    long total = 0;
    int off = 0, lit = 0;
    for (size_t i = 0; i < gl.rgba.size(); i += 4) {
        // The largest channel difference decides whether a pixel is off, while the total over all
        // channels feeds the mean. A few edge pixels may differ a lot, up to 655 of 65536, but a
        // slight shift everywhere would raise the mean.
        int worst = 0;
        for (int k = 0; k < 4; ++k) {
            const int d = std::abs(int(gl.rgba[i + size_t(k)]) - int(cpu.rgba[i + size_t(k)]));
            total += d;
            worst = std::max(worst, d);
        }
        if (worst > 12) ++off;  // a stamp's edge pixel falls the other way
        // Guards against two empty pictures agreeing: the black clear never counts as lit, but
        // most of the gradient does.
        if (gl.rgba[i] > 40 || gl.rgba[i + 1] > 40) ++lit;
    }
    const double mean = double(total) / double(gl.rgba.size());
    EXPECT_LT(mean, 1.0) << "mean difference per channel";
    EXPECT_LT(off, 256 * 256 / 100) << "pixels off by more than 12";
    EXPECT_GT(lit, 256 * 256 / 2) << "the background shows";

    // The bake is the same picture as a plain texture.
    auto baked = bakeRenderTexture(cam->targetTexture, "TestBaked");
    ASSERT_TRUE(baked);
    // No tolerance here, because both are read from the same render texture.
    EXPECT_EQ(baked->pixels().rgba, gl.rgba);
}

TEST_F(SpriteBakeWindowTest, SpritesOnScreenByTheirSortingOrder) {
    useBundledContent();
    GameObject* camGo = Engine::createObject("Main");
    camGo->tag = Camera::kMainCameraTag;
    camGo->transform()->setPosition({0, 0, -5});
    auto* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {0, 0, 0, 1};
    // No sprite is given, so the colour alone shows. Each stands at z 0, which leaves sortingOrder
    // to decide what is on top.
    auto make = [](const char* name, Color c, int order, float x) {
        GameObject* go = Engine::createObject(name);
        go->transform()->setPosition({x, 0, 0});
        auto* s = go->AddComponent<SpriteRenderer>();
        s->color = c;
        s->sortingOrder = order;
        return s;
    };
    // Red is made first yet has the higher order, so drawing in creation order would fail. At 0.3
    // either side of the centre, the two overlap in the middle pixel.
    make("red", {1, 0, 0, 1}, 2, -0.3f);
    SpriteRenderer* blue = make("blue", {0, 0, 1, 1}, 1, 0.3f);
    frames();
    Image8 img = window->readPixels();
    const int cx = img.width / 2, cy = img.height / 2;
    Rgb mid = pixel(img, cx, cy);
    EXPECT_GT(mid.r, 200) << "red is drawn over blue where they overlap";
    EXPECT_LT(mid.b, 40);
    // Raised above red's 2 on a live renderer; the next frame must sort again.
    blue->sortingOrder = 3;
    frames();
    img = window->readPixels();
    mid = pixel(img, cx, cy);
    EXPECT_GT(mid.b, 200) << "now blue is on top";
    EXPECT_LT(mid.r, 40);
    EXPECT_LT(pixel(img, 20, 20).r + pixel(img, 20, 20).b, 20) << "the clear colour around";
}

}  // namespace
}  // namespace gearloft::testing
