/*
 * Composes small scenes into 8 x 8 images and compares single pixels with the colours worked out
 * by hand. The fixture's camera sees exactly one world unit and its sprites are one unit wide, so
 * a texel falls on a pixel and positions can be read off directly. World y runs up while image
 * rows run down, which the expected pixels take into account. Later tests bake the camera's
 * picture into a texture and check the decal resource that is stamped this way.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/core/assets.h"
#include "platform/core/scene_file.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/texture_bake.h"
#include "platform/runtime.h"
#include "tests/core/world_fixture.h"

using namespace eng;

namespace {

using Px = std::array<int, 4>;

// An 8 x 8 picture, left half one colour and right half another, so that bilinear sampling
// at the canvas's pixel centres meets texel centres and no colour mixes.
Image8 halves(Px left, Px right) {
    Image8 img{8, 8, std::vector<std::uint8_t>(8 * 8 * 4)};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int k = 0; k < 4; ++k)
                img.rgba[size_t((y * 8 + x) * 4 + k)] =
                    std::uint8_t(x < 4 ? left[size_t(k)] : right[size_t(k)]);
    return img;
}

Px at(const Image8& img, int x, int y) {
    // Four bytes a pixel, rows from the top: pixel (6, 1) of an 8 wide image starts at byte (8 +
    // 6) * 4 = 56. The coordinates are not checked, so they must lie inside the image.
    const std::uint8_t* p = &img.rgba[size_t((y * img.width + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
}

constexpr Px kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};

class SpriteComposeTest : public eng::testing::WorldTest {
protected:
    // The canvas rig: an orthographic camera one unit high looking down +z at the origin.
    Camera* canvas(int side = 8) {
        GameObject* go = Engine::createObject("canvasCam");
        go->transform()->setPosition({0, 0, -1});
        auto* cam = go->AddComponent<Camera>();
        cam->orthographic = true;
        // This is half the visible height, so the view spans -0.5 to 0.5; the square target makes
        // the width the same.
        cam->orthographicSize = 0.5f;
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = {0, 0, 0, 1};
        cam->targetTexture = RenderTexture::Create("canvas", side, side);
        return cam;
    }
    // A sprite as wide as the canvas.
    SpriteRenderer* sprite(const char* name, Image8 img) {
        auto* s = Engine::createObject(name)->AddComponent<SpriteRenderer>();
        s->sprite = Texture::FromImage(std::string("tex_") + name, std::move(img));
        // 8 texels at 8 per unit make one unit, the full width of the view.
        s->pixelsPerUnit = 8;
        return s;
    }
    Image8 compose(Camera* cam) {
        Image8 out;
        composeCamera(*cam, out);
        return out;
    }
};

TEST_F(SpriteComposeTest, SortingOrderTintFlipAndRotationPlaceThePixels) {
    struct Case {
        const char* what;
        int redOrder, blueOrder;
        Vector3 scale;
        float angle;
        bool flipX;
        Color tint;
        Px left, right, top, bottom;  // pixels (1, 4), (6, 4), (4, 1), (4, 6)
    };
    // Half of 255 is 127.5, rounded to 128. Alpha is blended by the same factor as colour: 0.5 *
    // 0.5 + 1 * 0.5 = 0.75, which is 191 of 255.
    const Px kHalfGreen{0, 128, 0, 191};  // half-alpha green over opaque black
    // Column 4 lies just right of the centre and row 4 just below it, so both the top and bottom
    // samples show the right half of an unturned picture. A turn of 90 degrees is
    // counterclockwise: the red left half goes to the bottom, where the samples in row 4 meet it
    // too, and only the top one is white.
    const Case cases[] = {
        {"higher order on top",
         1,
         0,
         {1, 1, 1},
         0,
         false,
         Color::white(),
         kRed,
         kWhite,
         kWhite,
         kWhite},
        {"lower order under",
         -1,
         0,
         {1, 1, 1},
         0,
         false,
         Color::white(),
         kBlue,
         kBlue,
         kBlue,
         kBlue},
        {"negative x scale mirrors",
         1,
         0,
         {-1, 1, 1},
         0,
         false,
         Color::white(),
         kWhite,
         kRed,
         kRed,
         kRed},
        {"flipX mirrors", 1, 0, {1, 1, 1}, 0, true, Color::white(), kWhite, kRed, kRed, kRed},
        {"both flips cancel",
         1,
         0,
         {-1, 1, 1},
         0,
         true,
         Color::white(),
         kRed,
         kWhite,
         kWhite,
         kWhite},
        {"tint with alpha blends",
         1,
         -5,
         {1, 1, 1},
         0,
         false,
         {0, 1, 0, 0.5f},
         kHalfGreen,
         kHalfGreen,
         kHalfGreen,
         kHalfGreen},
        {"a quarter turn stands it up",
         1,
         0,
         {1, 1, 1},
         90,
         false,
         Color::white(),
         kRed,
         kRed,
         kWhite,
         kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Camera* cam = canvas();
        SpriteRenderer* under = sprite("under", halves(kBlue, kBlue));
        under->sortingOrder = c.blueOrder;
        // Left half red, right half white: a mirror shows white on the left.
        SpriteRenderer* top = sprite("top", halves(kRed, kWhite));
        top->sortingOrder = c.redOrder;
        top->flipX = c.flipX;
        top->color = c.tint;
        top->transform()->setLocalScale(c.scale);
        top->transform()->setLocalRotation(Quaternion::Euler(0, 0, c.angle));
        // White tints have r = 1, so this picks out the green case alone. A white picture makes
        // the result the tint itself, and with the blue sprite disabled the clear colour is what
        // it blends with.
        if (c.tint.g == 1 && c.tint.r == 0) {  // the tinted one is white over black
            top->sprite = Texture::FromImage("tex_white", halves(kWhite, kWhite));
            under->setEnabled(false);
        }
        const Image8 img = compose(cam);
        ASSERT_EQ(img.width, 8);
        const Px got[4] = {at(img, 1, 4), at(img, 6, 4), at(img, 4, 1), at(img, 4, 6)};
        const Px want[4] = {c.left, c.right, c.top, c.bottom};
        // One step of difference is allowed for rounding, such as 127.5 becoming 127 or 128.
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[i][size_t(k)], want[i][size_t(k)], 1) << "pixel " << i;
        // The next case builds its own camera and sprites, and those of this one must not be drawn
        // with them.
        Engine::reset();
    }
}

TEST_F(SpriteComposeTest, SmallSpritesLandWhereTheCanvasPointIsAndLaterOnesCoverEarlier) {
    Camera* cam = canvas();
    // Two quarter-canvas stamps at the same place, the later in sorting order on top, and
    // one in the top right quarter.
    for (int i = 0; i < 2; ++i) {
        SpriteRenderer* s =
            sprite(i ? "second" : "first", halves(i ? kBlue : kRed, i ? kBlue : kRed));
        s->sortingOrder = i;
        // Half a unit wide around -0.25, the stamp covers -0.5 to 0 on both axes: columns 0 to 3
        // and, since rows run down, rows 4 to 7. Both stamps share position and depth, so the
        // sorting order alone decides which is seen.
        s->transform()->setPosition({-0.25f, -0.25f, 0});
        s->transform()->setLocalScale({0.5f, 0.5f, 1});
    }
    SpriteRenderer* corner = sprite("corner", halves(kWhite, kWhite));
    corner->transform()->setPosition({0.25f, 0.25f, 0});
    corner->transform()->setLocalScale({0.5f, 0.5f, 1});
    const Image8 img = compose(cam);
    EXPECT_EQ(at(img, 1, 6), kBlue);   // bottom left, rows run top down
    EXPECT_EQ(at(img, 6, 1), kWhite);  // top right
    EXPECT_EQ(at(img, 6, 6), kBlack);  // the clear colour
    EXPECT_EQ(at(img, 1, 1), kBlack);
}

TEST_F(SpriteComposeTest, TheBackgroundQuadIsItsUnlitTextureAndTheBakeKeepsThePixels) {
    Camera* cam = canvas();
    // The quad fills the view at z = 0.5, behind the sprites at z = 0 as seen from the camera at z
    // = -1. Its triangles run clockwise from there, and its texture coordinates start at the
    // bottom left, so red comes out on the left.
    auto mesh = Mesh::Create(
        "quad",
        {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}},
        {0, 2, 1, 0, 3, 2}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    auto* mr = Engine::createObject("background")->AddComponent<MeshRenderer>();
    mr->sharedMesh = mesh;
    auto mat = std::make_shared<Material>();
    mat->shader = "Unlit/Color";
    mat->SetTexture("_MainTex", Texture::FromImage("bg", halves(kRed, kBlue)));
    mr->setSharedMaterial(mat);
    SpriteRenderer* stamp = sprite("stamp", halves(kWhite, kWhite));
    stamp->transform()->setPosition({0.25f, 0.25f, 0});
    stamp->transform()->setLocalScale({0.5f, 0.5f, 1});

    auto baked = bakeRenderTexture(cam->targetTexture, "Baked");
    ASSERT_TRUE(baked);
    EXPECT_EQ(baked->width, 8);
    // Baking also registers the texture under its name, so loading that name gives the very same
    // object.
    EXPECT_EQ(Texture::Load("Baked"), baked);
    const Image8& img = baked->pixels();
    EXPECT_EQ(at(img, 1, 6), kRed);
    EXPECT_EQ(at(img, 6, 6), kBlue);
    EXPECT_EQ(at(img, 6, 1), kWhite);

    // Baked into the background, the stamp can go and the picture stays.
    mat->SetTexture("_MainTex", baked);
    // Destroyed at once, because Destroy waits for the end of a frame and no frame runs here; the
    // stamp would still be in the next picture.
    Engine::destroyImmediate(stamp->gameObject());
    Image8 again;
    std::string why;
    // The white corner can now come only from the background texture. It has as many pixels as the
    // canvas, so drawing it again loses nothing and the bytes can be compared exactly.
    ASSERT_TRUE(readRenderTexture(cam->targetTexture, again, why)) << why;
    EXPECT_EQ(again.rgba, img.rgba);

    // The target texture is filled by its camera, so with that disabled there is nothing to bake.
    cam->setEnabled(false);
    EXPECT_FALSE(bakeRenderTexture(cam->targetTexture, "Nothing"));
}

TEST_F(SpriteComposeTest, TheDecalEntityResourceIsASpriteStamp) {
    // The asset root and the resource list are shared by the whole program, so the root is
    // remembered here and put back at the end, after the registered folder has been cleared.
    const std::string oldRoot = Assets::root();
    Assets::setRoot(Runtime::defaultContentDir());
    Resources::clear();
    Resources::registerFolder(Runtime::defaultContentDir() + "/resources");
    GameObject* go = Resources::Instantiate("DecalEntity");
    ASSERT_NE(go, nullptr);
    auto* s = go->GetComponent<SpriteRenderer>();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->sprite);
    EXPECT_GT(s->sprite->cpuImage().width, 1) << "its picture is read for the compositor";
    EXPECT_EQ(s->sortingOrder, 0);
    Resources::clear();
    Assets::setRoot(oldRoot);
}

}  // namespace
