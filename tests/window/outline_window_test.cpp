// The outline pass, checked by the pixels it draws: the mask and fill materials on a renderer,
// smoothed normals in texture-coordinate set 3, and the five modes' depth tests.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <ostream>
#include <string>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/png_image.h"
#include "tests/window/window_fixture.h"
#include "view/outline/kivex_outline.h"

namespace gearloft::testing {
namespace {

using namespace eng;

using gearloft::Kivex_Outline;
using Mode = Kivex_Outline::Mode;

// Draws boxes through the outline component, reads the picture back and judges single pixels by
// colour. A test builds its scene, runs a frame so that the settings reach the materials, takes
// the picture, and samples a few pixels inside or outside the rectangle that onScreen() projects
// for a box. Walls behind and in front give the samples a known colour where no outline belongs.
// This green is used by nothing else in the flat scenes, so a green pixel there is outline.
const Color kOutline{0, 1, 0, 1};

// The thresholds leave gaps between the colours, so a blended edge pixel such as 128, 128, 0
// counts as none of them.
bool isRed(Rgb p) { return p.r > 150 && p.g < 60 && p.b < 60; }
bool isBlue(Rgb p) { return p.b > 150 && p.r < 60 && p.g < 60; }
bool isGreen(Rgb p) { return p.g > 150 && p.r < 60 && p.b < 60; }
// The back walls are 0.5 grey, about 128 of 255, which sits near the middle of this band.
bool isGrey(Rgb p) {
    return p.r > 90 && p.r < 160 && p.g > 90 && p.g < 160 && p.b > 90 && p.b < 160;
}

// Looks along +z from z -10, so a smaller z is nearer: a wall at z -2 hides a box at z 0, and one
// at z 5 stands behind it. The black background is the fallback where no box is drawn.
class OutlineWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        cam = Engine::createObject("Main")->AddComponent<Camera>();
        cam->transform()->setPosition({0, 0, -10});
        cam->transform()->LookAt({0, 0, 0});
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color::black();
        // A box of its own, so set 3 does not change the shared primitive.
        auto b = Mesh::Load("box");
        // onScreen() takes its corners from this mesh, so it measures correctly for renderers that
        // box() made and not for ones with another mesh.
        mesh = Mesh::Create("OutlineTestBox", b->vertices, b->triangles, b->uv, b->normals);
    }

    // Unlit, so no light shifts the colour and the fixed thresholds above can be applied.
    static std::shared_ptr<Material> flat(const char* name, Color c) {
        auto m = Material::Create(name, "Unlit/Color");
        m->setColor(c);
        return m;
    }

    // The position is in world space but the scale is relative to the parent. A cabin scaled 0.55
    // under a body scaled 2.2 comes out 1.21 wide, while its position is given as if it had no
    // parent.
    MeshRenderer* box(const char* name, Vector3 at, std::shared_ptr<Material> m,
                      Vector3 scale = Vector3::one(), GameObject* parent = nullptr) {
        GameObject* go = Engine::createObject(name);
        if (parent) go->transform()->SetParent(parent->transform());
        go->transform()->setPosition(at);
        go->transform()->setLocalScale(scale);
        auto* r = go->AddComponent<MeshRenderer>();
        r->sharedMesh = mesh;
        r->setSharedMaterial(std::move(m));
        return r;
    }

    // The outline component on the object, with its two material copies; the properties
    // reach the materials on the next frame, as in the game.
    struct Outline {
        // Shared with the component, so a value set here reaches the material that draws. The
        // tests assert that fill is not null before they trust a picture.
        std::shared_ptr<Material> mask, fill;
        Kivex_Outline* component = nullptr;
    };
    // The materials are read straight after AddComponent, so the component must have made them by
    // then.
    static Outline outline(GameObject* go, Mode mode, float width = 4) {
        auto* c = go->AddComponent<Kivex_Outline>();
        setMode({c->outlineMaskMaterial, c->outlineFillMaterial, c}, mode, kOutline, width);
        return {c->outlineMaskMaterial, c->outlineFillMaterial, c};
    }
    // Sets all three properties, so a caller that wants to change one has to pass the other two
    // again.
    static void setMode(const Outline& o, Mode mode, Color c, float width) {
        o.component->setOutlineMode(mode);
        o.component->setOutlineColor(c);
        o.component->setOutlineWidth(width);
    }

    // The box's outline on screen (y from the top): its projected corners' bounds.
    struct Rect {
        int x0, y0, x1, y1;
        int cx() const { return (x0 + x1) / 2; }
        int cy() const { return (y0 + y1) / 2; }
    };
    Rect onScreen(const MeshRenderer* r) const {
        // Starts inside out, with the minimum far above any pixel and the maximum far below, so
        // the first corner replaces both.
        Rect out{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
        const Matrix4x4& m = r->transform()->localToWorldMatrix();
        for (const Vector3& v : mesh->vertices) {
            const Vector3 s = cam->WorldToScreenPoint(m.MultiplyPoint3x4(v));
            // Screen points count y from the bottom and pictures from the top: at a height of 720,
            // a y of 700 becomes row 19. The height is the camera's own, so the helper also serves
            // a render texture.
            const int x = int(std::lround(s.x)),
                      y = int(std::lround(float(cam->pixelHeight() - 1) - s.y));
            out = {std::min(out.x0, x), std::min(out.y0, y), std::max(out.x1, x),
                   std::max(out.y1, y)};
        }
        return out;
    }
    // How many outline pixels run to the right of the rectangle, on its middle row.
    static int rimWidth(const Image8& img, const Rect& r) {
        // Starts one pixel inside the edge to allow for rounding and looks at 21 pixels, up to x1
        // + 19. It counts green alone, so an outline in another colour gives 0.
        int n = 0;
        for (int x = r.x1 - 1; x < r.x1 + 20; ++x) n += isGreen(pixel(img, x, r.cy())) ? 1 : 0;
        return n;
    }

    Camera* cam = nullptr;
    std::shared_ptr<Mesh> mesh;
};

// What one mode must show. The parameterized test and the side-by-side picture both read these
// rows, so a changed row changes both.
struct ModeCase {
    Mode mode;
    bool visibleRim;    // outline around the part in sight
    bool hiddenRim;     // outline around the part behind a wall, drawn over the wall
    bool hiddenFilled;  // the part behind the wall filled with the colour
    const char* what;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside ModeCase;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.what; }

class OutlineModes : public OutlineWindowTest, public ::testing::WithParamInterface<ModeCase> {};

// One car stands in the open and one behind a blue wall three times its width, with grey behind
// them both. The wall reaches well past the hidden car, so a rim drawn around that car lies over
// blue.
TEST_P(OutlineModes, DrawAroundAndOverTheCarsAsTheModeSays) {
    const ModeCase& c = GetParam();
    box("BackWall", {0, 0, 5}, flat("TestBackWall", Color{0.5f, 0.5f, 0.5f, 1}), {20, 12, 0.1f});
    MeshRenderer* seen = box("SeenCar", {-2, 0, 0}, flat("TestSeenCar", Color::red()));
    MeshRenderer* hidden = box("HiddenCar", {2, 0, 0}, flat("TestHiddenCar", Color::red()));
    box("FrontWall", {2, 0, -2}, flat("TestFrontWall", Color::blue()), {3, 3, 0.1f});
    ASSERT_TRUE(outline(seen->gameObject(), c.mode).fill) << "the resource materials load";
    outline(hidden->gameObject(), c.mode);
    frames();
    const Image8 img = window->readPixels();
    const Rect s = onScreen(seen), h = onScreen(hidden);

    EXPECT_TRUE(isRed(pixel(img, s.cx(), s.cy()))) << "the car in sight keeps its paint";
    // Two pixels out lies within an outline 4 wide, and the samples 12 out lie well beyond it.
    // Where the mode draws no rim, the grey wall must show through here.
    const Rgb sRim = pixel(img, s.x1 + 2, s.cy());
    EXPECT_TRUE(c.visibleRim ? isGreen(sRim) : isGrey(sRim))
        << c.what << ": beside the car in sight " << sRim.r << "," << sRim.g << "," << sRim.b;
    EXPECT_TRUE(isGrey(pixel(img, s.x1 + 12, s.cy()))) << "the outline is only as wide as asked";
    EXPECT_TRUE(isGrey(pixel(img, s.cx(), s.y0 - 12)));

    const Rgb hRim = pixel(img, h.x1 + 2, h.cy());
    // The car is behind the wall, so without a rim the pixel is the wall's blue and not the grey
    // further back.
    EXPECT_TRUE(c.hiddenRim ? isGreen(hRim) : isBlue(hRim))
        << c.what << ": beside the hidden car " << hRim.r << "," << hRim.g << "," << hRim.b;
    // The middle of the hidden car: green when the mode fills the hidden part, otherwise the wall.
    // The car's own red would mean the wall had failed to cover it.
    const Rgb hMid = pixel(img, h.cx(), h.cy());
    EXPECT_TRUE(c.hiddenFilled ? isGreen(hMid) : isBlue(hMid))
        << c.what << ": over the hidden car " << hMid.r << "," << hMid.g << "," << hMid.b;
    EXPECT_TRUE(isBlue(pixel(img, h.x1 + 12, h.cy()))) << "the wall around stays the wall";
}

// The order here is also the order from left to right in the side-by-side picture.
const ModeCase kModes[] = {{Mode::OutlineAll, true, true, false, "outline all"},
                           {Mode::OutlineVisible, true, false, false, "outline visible"},
                           {Mode::OutlineHidden, false, true, false, "outline hidden"},
                           {Mode::OutlineAndSilhouette, true, true, true, "outline and silhouette"},
                           {Mode::SilhouetteOnly, false, false, true, "silhouette only"}};

INSTANTIATE_TEST_SUITE_P(Outline, OutlineModes, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<ModeCase>& i) {
                             // Test names allow letters, digits and underscores, so "outline all"
                             // becomes "outline_all". The texts must also differ from each other,
                             // or two cases would share a name.
                             std::string name = i.param.what;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// The five modes side by side on lit cars, each half behind a low wall: the README's picture,
// written to GEARLOFT_PICTURE_DIR/outline_modes.png when that is set.
TEST_F(OutlineWindowTest, FiveModesSideBySideOnCarsHalfBehindAWall) {
    cam->transform()->setPosition({0, 2.6f, -10});
    cam->transform()->LookAt({0, 0.1f, 0});
    cam->backgroundColor = Color{0.18f, 0.2f, 0.24f, 1};
    GameObject* sun = Engine::createObject("Sun");
    // LookAt is used for its direction: down and away from the camera, which lights the tops and
    // the faces turned towards it.
    sun->transform()->LookAt({0.4f, -1, 0.7f});
    auto* light = sun->AddComponent<Light>();
    light->lightType = LightType::Directional;
    light->intensity = 1.1f;
    auto lit = [](const char* name, Color c) {
        auto m = Material::Create(name, "Standard");
        m->setColor(c);
        return m;
    };
    box("Ground", {0, -0.55f, 0}, lit("TestGround", Color{0.45f, 0.45f, 0.42f, 1}), {24, 0.1f, 14});
    // Nearer than the cars and low, so it covers the bottoms of the bodies while the raised camera
    // still sees the cabins above it.
    box("Wall", {0, -0.05f, -1.6f}, lit("TestWall", Color{0.25f, 0.35f, 0.75f, 1}),
        {16, 0.9f, 0.3f});
    const Color yellow{1, 0.85f, 0.1f, 1};
    std::vector<MeshRenderer*> bodies, cabins;
    for (size_t i = 0; i < std::size(kModes); ++i) {
        // Gives -6.4, -3.2, 0, 3.2 and 6.4, so five cars stand centred on the camera.
        const float x = -6.4f + 3.2f * float(i);
        MeshRenderer* body = box("Body", {x, 0, 0}, lit("TestPaint", Color{0.8f, 0.1f, 0.1f, 1}),
                                 {2.2f, 0.7f, 1.2f});
        MeshRenderer* cabin =
            box("Cabin", {x - 0.15f, 0.6f, 0}, lit("TestCabin", Color{0.2f, 0.2f, 0.25f, 1}),
                {0.55f, 0.7f, 0.8f}, body->gameObject());
        // The component sits on the body alone, yet a rim is expected above the cabin too: it
        // takes in the renderers of child objects, which is why the cabin is made a child.
        const Outline o = outline(body->gameObject(), kModes[i].mode);
        ASSERT_TRUE(o.fill);
        // outline() has just asked for green. No frame has run since, so yellow is the first
        // colour drawn.
        setMode(o, kModes[i].mode, yellow, 4);
        bodies.push_back(body);
        cabins.push_back(cabin);
    }
    frames(2);
    const Image8 img = window->readPixels();
    // Without the variable no file is written and the pixel checks below still run.
    if (const char* dir = std::getenv("GEARLOFT_PICTURE_DIR")) {
        std::string why;
        EXPECT_TRUE(writePng(std::string(dir) + "/outline_modes.png", img, why)) << why;
    }
    // The outline's 1, 0.85, 0.1 is about 255, 217, 26. The red paint falls out by its low green.
    auto isYellow = [](Rgb p) { return p.r > 200 && p.g > 170 && p.b < 80; };
    for (size_t i = 0; i < bodies.size(); ++i) {
        const ModeCase& c = kModes[i];
        const Rect r = onScreen(bodies[i]);
        // The body's bottom is behind the wall, the cabin above it.
        int hiddenOutline = 0, filled = 0;
        // Walks the body's width on two rows: one just below its bottom edge, where a rim would
        // run, and one 4 pixels above it, where a fill would be.
        for (int x = r.x0; x < r.x1; ++x) {
            hiddenOutline += isYellow(pixel(img, x, r.y1 + 1)) ? 1 : 0;
            filled += isYellow(pixel(img, x, r.y1 - 4)) ? 1 : 0;
        }
        const int width = r.x1 - r.x0;
        const Rect top = onScreen(cabins[i]);
        // Two pixels above the cabin is clear of the wall, so this sample stands for the part in
        // sight.
        EXPECT_EQ(isYellow(pixel(img, top.cx(), top.y0 - 2)), c.visibleRim)
            << c.what << ": above the cabin, in sight";
        // More than half the row has to match, so a few pixels lost at the corners do not decide
        // the result: a body 200 wide needs 101.
        EXPECT_EQ(hiddenOutline > width / 2, c.hiddenRim) << c.what << ": below the hidden part";
        EXPECT_EQ(filled > width / 2, c.hiddenFilled) << c.what << ": over the hidden part";
    }
}

TEST_F(OutlineWindowTest, TheWidthIsInPixelsWhateverTheDistanceAndFollowsTheMaterial) {
    box("BackWall", {0, 0, 14}, flat("TestBackWall", Color{0.5f, 0.5f, 0.5f, 1}), {40, 30, 0.1f});
    // Seen at the same angle, the far one at 1.5 times the distance.
    MeshRenderer* near = box("Near", {-2, 0, 0}, flat("TestNear", Color::red()));
    // The camera is at z -10, so this box is 15 away and the near one 10. An x of -3 at 15 is the
    // same angle as -2 at 10, and the scale of 1.5 makes up for the distance. The small box, 20
    // away and unscaled, looks half as large.
    MeshRenderer* far = box("Far", {-3, 0, 5}, flat("TestFar", Color::red()), {1.5f, 1.5f, 1.5f});
    MeshRenderer* small = box("Small", {-4, 0, 10}, flat("TestSmall", Color::red()));
    std::vector<Outline> outlines;
    for (MeshRenderer* r : {near, far, small})
        outlines.push_back(outline(r->gameObject(), Mode::OutlineAll, 4));
    ASSERT_TRUE(outlines[0].fill);
    frames();
    Image8 img = window->readPixels();
    // Along an edge the rim is narrower than the width: a box's smoothed normals point out
    // through its corners.
    const int rim = rimWidth(img, onScreen(near));
    // A width of 4 was asked for; the range allows for the narrower rim along an edge and a pixel
    // of rounding. The measured value then serves as the yardstick for the other boxes.
    EXPECT_GE(rim, 2);
    EXPECT_LE(rim, 5);
    EXPECT_NEAR(rimWidth(img, onScreen(far)), rim, 1) << "the same, though larger and farther";
    EXPECT_NEAR(rimWidth(img, onScreen(small)), rim, 1) << "the same, though smaller on screen";

    // Read each draw: a new colour and width show on the next frame.
    for (const Outline& o : outlines) setMode(o, Mode::OutlineAll, Color::blue(), 8);
    // The new values reach the picture with this frame; a picture read before it would still show
    // the green rim.
    frames();
    img = window->readPixels();
    const Rect n = onScreen(near);
    EXPECT_EQ(rimWidth(img, n), 0) << "no green left";
    int blue = 0;
    // The same 21 pixels as rimWidth() scans, counted in blue.
    for (int x = n.x1 - 1; x < n.x1 + 20; ++x) blue += isBlue(pixel(img, x, n.cy())) ? 1 : 0;
    // The width went from 4 to 8, so a rim of 3 should become about 6. The tolerance is 2 because
    // an error of one pixel in the first measurement is doubled.
    EXPECT_NEAR(blue, 2 * rim, 2) << "twice as wide";
}

TEST_F(OutlineWindowTest, OneCarsRenderersShareOneOutlineAroundThemAll) {
    box("BackWall", {0, 0, 5}, flat("TestBackWall", Color{0.5f, 0.5f, 0.5f, 1}), {20, 12, 0.1f});
    // A body and a wheel that sticks out below it, drawn in that order: neither's outline
    // crosses the other.
    MeshRenderer* body = box("Body", {0, 0, 0}, flat("TestBody", Color::red()), {3, 1, 1});
    // Set slightly towards the camera and overlapping the body's lower edge, so each box has an
    // edge that runs across the other.
    MeshRenderer* wheel = box("Wheel", {1, -0.6f, -0.2f}, flat("TestWheel", Color::blue()),
                              {0.8f, 0.8f, 0.8f}, body->gameObject());
    ASSERT_TRUE(outline(body->gameObject(), Mode::OutlineAll).fill);
    frames();
    const Image8 img = window->readPixels();
    // The rectangles overlap: the wheel's top lies above the body's bottom, so a sample just past
    // one box's edge lands on the other box.
    const Rect b = onScreen(body), w = onScreen(wheel);
    // Just inside the wheel, where the body's bottom outline would run across it.
    EXPECT_TRUE(isBlue(pixel(img, w.cx(), b.y1 + 2))) << "the body's outline stops at the wheel";
    // Just inside the body, over the wheel's top outline.
    EXPECT_TRUE(isRed(pixel(img, w.cx(), w.y0 - 2))) << "the wheel's outline stops at the body";
    // Below the wheel and left of the body there is no other part of the car, so here the rim has
    // to appear.
    EXPECT_TRUE(isGreen(pixel(img, w.cx(), w.y1 + 2))) << "the outline runs around both";
    EXPECT_TRUE(isGreen(pixel(img, b.x0 - 2, b.cy())));
}

TEST_F(OutlineWindowTest, ARenderTextureWithDepthHasTheStencilToo) {
    // Set before the first frame, so the whole scene is drawn into the texture. The outline needs
    // a stencil to keep off the car, and this target asks for just a depth of 16.
    cam->targetTexture = RenderTexture::Create("TestOutlineCanvas", 320, 180, 16);
    MeshRenderer* car = box("Car", {0, 0, 0}, flat("TestCar", Color::red()));
    ASSERT_TRUE(outline(car->gameObject(), Mode::OutlineAll).fill);
    frames();
    // Read from the texture, because the camera no longer draws to the window.
    const Image8 img = window->readTexture(cam->targetTexture);
    ASSERT_EQ(img.width, 320);
    const Rect r = onScreen(car);
    EXPECT_TRUE(isRed(pixel(img, r.cx(), r.cy()))) << "the mask keeps the car's own paint";
    EXPECT_TRUE(isGreen(pixel(img, r.x1 + 2, r.cy())));
}

TEST_F(OutlineWindowTest, AZTestOutsideTheNumberingIsSaidOnceAndTestsLessOrEqual) {
    box("BackWall", {0, 0, 5}, flat("TestBackWall", Color{0.5f, 0.5f, 0.5f, 1}), {20, 12, 0.1f});
    MeshRenderer* seen = box("SeenCar", {-2, 0, 0}, flat("TestSeenCar", Color::red()));
    MeshRenderer* hidden = box("HiddenCar", {2, 0, 0}, flat("TestHiddenCar", Color::red()));
    box("FrontWall", {2, 0, -2}, flat("TestFrontWall", Color::blue()), {3, 3, 0.1f});
    const Outline o = outline(seen->gameObject(), Mode::OutlineAll);
    const Outline behind = outline(hidden->gameObject(), Mode::OutlineAll);
    ASSERT_TRUE(o.fill);
    frames();  // the component's own push comes first
    // Goes past the component, straight to the material. Without the frame before it, the
    // component's pending push would replace the 9 with the value for its mode.
    o.fill->SetFloat("_ZTest", 9);
    behind.fill->SetFloat("_ZTest", 9);
    // Several frames, so a message repeated at each draw would be counted more than once below.
    frames(3);
    const Image8 img = window->readPixels();
    const Rect s = onScreen(seen), h = onScreen(hidden);
    EXPECT_TRUE(isGreen(pixel(img, s.x1 + 2, s.cy()))) << "drawn where it is seen";
    // Both components are set to OutlineAll, which would show through the wall; its absence here
    // proves that the depth test took over.
    EXPECT_TRUE(isBlue(pixel(img, h.x1 + 2, h.cy()))) << "and not through the wall";
    // Matched as a whole text, so a change to the wording in the renderer has to be made here too.
    EXPECT_EQ(Logger::count("material \"" + o.fill->name +
                            "\": _ZTest 9 is no depth comparison (1 never ... 4 less or equal, 5 "
                            "greater ... 8 always); it draws with less or equal"),
              1u);
}

TEST_F(OutlineWindowTest, AMeshChangedAfterItsUploadIsDrawnAnew) {
    // Two quads facing the camera, left and right, drawn as one part, then as two.
    auto quads = twoQuads("TestTwoQuads");
    GameObject* go = Engine::createObject("Quads");
    auto* r = go->AddComponent<MeshRenderer>();
    r->sharedMesh = quads;
    // Two materials on a mesh that is still one part. Both slots then draw both quads, and the two
    // samples must agree, whichever colour ends on top.
    r->sharedMaterials = {flat("TestLeft", Color::red()), flat("TestRight", Color::blue())};
    frames();
    const Vector3 left = cam->WorldToScreenPoint({-1, 0, 0});
    const Vector3 right = cam->WorldToScreenPoint({1, 0, 0});
    Image8 img = window->readPixels();
    // 719 is the last row of a window 720 high and turns the upward y into a row from the top.
    const Rgb l = pixel(img, int(left.x), 719 - int(left.y));
    const Rgb r2 = pixel(img, int(right.x), 719 - int(right.y));
    ASSERT_TRUE(l.r == r2.r && l.b == r2.b && (isRed(r2) || isBlue(r2)))
        << "one part: both slots draw all of it";

    // Start and count in the index list: six indices are two triangles, or one quad. The first
    // range goes to the red slot and the second to the blue one.
    quads->submeshes = {{0, 6}, {6, 6}};
    // Called after the edit and before the next frame, so that the mesh already uploaded is
    // replaced by the new one.
    quads->changed();
    frames();
    img = window->readPixels();
    EXPECT_TRUE(isRed(pixel(img, int(left.x), 719 - int(left.y))));
    EXPECT_TRUE(isBlue(pixel(img, int(right.x), 719 - int(right.y))));

    // Vertices moved: the left quad goes up out of the middle row.
    for (int i = 0; i < 4; ++i) quads->vertices[size_t(i)].y += 3;
    // Vertices 0 to 3 belong to the left quad. Moving them needs the same call as a change of
    // parts.
    quads->changed();
    frames();
    img = window->readPixels();
    // With the quad gone from the spot, the black background shows, so red must be exactly 0.
    EXPECT_EQ(pixel(img, int(left.x), 719 - int(left.y)).r, 0);
}

}  // namespace
}  // namespace gearloft::testing
