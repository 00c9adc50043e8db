// What the paint shop sets, seen in the window: the body's new colour, the tinted glass, the
// neon's glow on the ground and the plate's text, each at its projected place.
#include <cstdlib>

#include "garage/change_color.h"
#include "garage/modification_manager.h"
#include "platform/core/assets.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/png_image.h"
#include "platform/render/projector.h"
#include "platform/render/text_mesh.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"
#include "tests/window/window_fixture.h"

using namespace eng;
using namespace gearloft;
using gearloft::testing::Rgb;
using gearloft::testing::WindowTest;

namespace {

// Sets up small scenes in the real window and compares pixels at the places where world points are
// projected. A test must set cam_ before it calls at() or changed(), since both project through
// it.
class GaragePaintWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // for here before going on.
        if (IsSkipped()) return;
        oldRoot_ = Assets::root();
        Assets::setRoot(Runtime::defaultContentDir());
        // Stored paint or a washed-off rust flag from an earlier run would change the colours the
        // tests start from.
        Prefs().DeleteAll();
    }
    void TearDown() override {
        // Still empty if SetUp was skipped before the root was saved; then there is nothing to put
        // back.
        if (!oldRoot_.empty()) Assets::setRoot(oldRoot_);
        WindowTest::TearDown();
    }

    // The material is shared with the renderer, not copied per object, so a later change to it by
    // the paint shop shows on the box.
    static MeshRenderer* box(const char* name, Vector3 at, std::shared_ptr<Material> m,
                             Vector3 scale = Vector3::one()) {
        GameObject* go = Engine::createObject(name);
        go->transform()->setPosition(at);
        go->transform()->setLocalScale(scale);
        auto* r = go->AddComponent<MeshRenderer>();
        r->sharedMesh = Mesh::Load("box");
        r->setSharedMaterial(std::move(m));
        return r;
    }
    static std::shared_ptr<Material> material(const char* name, Color c,
                                              const char* shader = "Standard") {
        auto m = Material::Create(name, shader);
        m->setColor(c);
        return m;
    }
    Rgb at(const Image8& img, Vector3 world) {
        Vector3 s = cam_->WorldToScreenPoint(world);
        // Screen y counts up from the bottom and image rows count down from the top, so y = 0
        // becomes row 719. This relies on a window 720 pixels high.
        return pixel(img, int(s.x), 719 - int(s.y));
    }
    // Pixels of the screen rectangle around a world point that differ between two frames.
    int changed(const Image8& a, const Image8& b, Vector3 world, int half) {
        // The rectangle is twice as wide as it is high: half = 12 covers 48 by 24 pixels, 1152 in
        // all.
        Vector3 s = cam_->WorldToScreenPoint(world);
        const int x = int(s.x), y = 719 - int(s.y);
        int n = 0;
        for (int yy = y - half; yy < y + half; ++yy)
            for (int xx = x - half * 2; xx < x + half * 2; ++xx) {
                Rgb p = pixel(a, xx, yy), q = pixel(b, xx, yy);
                // The three channel differences are summed, so a slight change in shading stays
                // under 60 and is not counted.
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60) ++n;
            }
        return n;
    }

    Camera* cam_ = nullptr;
    std::string oldRoot_;
};

TEST_F(GaragePaintWindowTest, WhatThePaintShopSetsIsWhatTheWindowShows) {
    GameObject* eye = Engine::createObject("Camera");
    eye->tag = "MainCamera";
    eye->transform()->setPosition({0, 4, -9});
    eye->transform()->LookAt({0, 0.5f, 0});
    cam_ = eye->AddComponent<Camera>();
    GameObject* sunObj = Engine::createObject("Sun");
    sunObj->transform()->setEulerAngles({50, 30, 0});
    sunObj->AddComponent<Light>()->lightType = LightType::Directional;

    // The box is 0.1 high and centred at -0.05, which puts its top at y = 0, where the neon's glow
    // is sampled.
    box("Ground", {0, -0.05f, 0}, material("GroundGrey", {0.35f, 0.35f, 0.35f, 1}),
        {40, 0.1f, 40});
    auto body = material("WinBody", {0.8f, 0.8f, 0.8f, 1});
    box("Body", {-2.5f, 0.5f, 0}, body);
    // The glass stands before a white wall, so its tint is what colours the wall behind.
    box("Wall", {0, 1, 1.5f}, material("WinWall", Color::white(), "Unlit/Color"), {2, 2, 0.1f});
    // Starts with alpha 0, so the first picture shows the plain white wall through it.
    auto glass = material("WinGlass", {0, 0, 0, 0}, "Standard/Transparent");
    box("Glass", {0, 1, 0.5f}, glass, {1.6f, 1.2f, 0.05f});
    // The underglow looks down onto the ground from under a car's floor.
    auto glow = material("WinNeon", Color::black());
    GameObject* neonObj = Engine::createObject("Neon");
    neonObj->transform()->setPosition({2.5f, 0.4f, 0});
    neonObj->transform()->setEulerAngles({90, 0, 0});
    auto* projector = neonObj->AddComponent<Projector>();
    projector->material = glow;
    // Equal to the projector's height above the ground, so the beam just reaches the surface at y
    // = 0.
    projector->farClipPlane = 0.4f;
    auto plateMat = Material::Create("WinPlate");
    // Mirrored: the box's faces show their pictures the other way round.
    MeshRenderer* plate = box("Plate", {0, 0.4f, -2.5f}, plateMat, {-1.6f, 0.6f, 0.05f});
    auto* plateText = plate->gameObject()->AddComponent<TextMesh>();

    auto* garage = Engine::createObject("Manager")->AddComponent<Gearloft_Manager>();
    garage->car = true;
    auto* paint = Engine::createObject("Paint")->AddComponent<ChangeColor>();
    // The body, glass, neon and plate materials given to ChangeColor are the same objects the
    // scene draws with; that link is what carries its settings into the window. The livery and
    // wheel materials are on nothing in the scene.
    paint->colorMat = {body};
    paint->Mat = {Material::Create("WinLivery")};
    paint->GMat = {glass};
    paint->w1Mat = {Material::Create("WinWheel")};
    paint->Nmat = {glow};
    paint->PlateMaterial = plateMat;
    paint->Plates = {Texture::Load("GaragePlate0")};
    paint->PlateTexts = {plateText};
    paint->CompleteAlpha = Texture::Load("GarageCompleteAlpha");
    paint->defaultColor = {0.8f, 0.8f, 0.8f, 1};
    ASSERT_TRUE(paint->Plates[0]);
    frames(2);
    const Image8 before = window->readPixels();

    auto* swatch = Engine::createObject("Swatch")->AddComponent<Image>();
    swatch->color = {0.1f, 0.2f, 0.9f, 1};
    // The part is chosen before the colour is given, and the check below expects part 0 to be the
    // body.
    paint->SetPaintPart(0);
    paint->SetColor(swatch);
    paint->SetGlassR(0.1f);
    paint->SetGlassG(0.9f);
    paint->SetGlassB(0.1f);
    paint->SetGlassA(0.7f);
    // Only red and blue are raised from the black start, which gives magenta; green is left alone,
    // and the ground's green is checked for staying nearly the same.
    paint->SetNeonR(1);
    paint->SetNeonB(1);
    paint->PlateText("GEAR 88");
    frames(2);
    const Image8 after = window->readPixels();
    // With this variable set, the second picture is also written to the named path for a person to
    // look at; a failed write does not fail the test.
    if (const char* shot = std::getenv("GEARLOFT_SHOT")) {
        std::string why;
        writePng(shot, after, why);
    }

    // The unit box is centred at z = 0, so z = -0.5 is the middle of the face towards the camera.
    const Rgb bodyPx = at(after, {-2.5f, 0.5f, -0.5f});
    // A ratio is used because lighting scales the colour: the swatch has 0.9 blue to 0.1 red, far
    // above the factor of two asked for.
    EXPECT_GT(bodyPx.b, bodyPx.r * 2) << "the body repainted blue";
    const Rgb bodyWas = at(before, {-2.5f, 0.5f, -0.5f});
    EXPECT_LT(std::abs(bodyWas.b - bodyWas.r), 30) << "grey before";

    // The glass is 0.05 thick around z = 0.5, so its near face is at 0.475 and this point lies
    // just in front of it.
    const Rgb glassPx = at(after, {0, 1, 0.45f}), glassWas = at(before, {0, 1, 0.45f});
    EXPECT_GT(glassWas.r, 200) << "clear glass shows the white wall";
    EXPECT_GT(glassPx.g, glassPx.r + 60) << "tinted green";

    const Rgb groundGlow = at(after, {2.5f, 0, 0}), groundWas = at(before, {2.5f, 0, 0});
    EXPECT_GT(groundGlow.r, groundWas.r + 60) << "magenta glow under the car";
    EXPECT_GT(groundGlow.b, groundWas.b + 60);
    EXPECT_LT(std::abs(groundGlow.g - groundWas.g), 20);

    EXPECT_GT(changed(before, after, {0, 0.4f, -2.53f}, 12), 40) << "the plate's text drawn";
    // The plate reaches 0.8 to each side and from 0.1 to 0.7 in height, so this point is near a
    // lower corner, off the middle where the text is checked. The sum asks for an average above
    // 120 per channel.
    const Rgb plateGround = at(after, {0.55f, 0.2f, -2.53f});
    EXPECT_GT(plateGround.r + plateGround.g + plateGround.b, 3 * 120) << "the plate's light ground";
}

TEST_F(GaragePaintWindowTest, RustShowsUntilItIsWashedOff) {
    GameObject* eye = Engine::createObject("Camera");
    eye->transform()->setPosition({0, 0.5f, -2.2f});
    eye->transform()->LookAt({0, 0.5f, 0});
    cam_ = eye->AddComponent<Camera>();
    // An unlit shader needs no light in the scene and keeps the paint's brightness predictable.
    auto body = material("RustBody", {0.9f, 0.9f, 0.9f, 1}, "Unlit/Color");
    box("Body", {0, 0.5f, 0}, body);
    Engine::createObject("Manager")->AddComponent<Gearloft_Manager>()->car = true;
    auto* paint = Engine::createObject("Paint")->AddComponent<ChangeColor>();
    paint->colorMat = {body};
    paint->RustTexture = Texture::Load("GarageRust");
    paint->defaultColor = {0.9f, 0.9f, 0.9f, 1};
    // The settings were cleared in SetUp, so the body comes up rusty without any call.
    frames(2);
    const Image8 rusty = window->readPixels();
    paint->ChangeRustTexture();
    frames(2);
    const Image8 clean = window->readPixels();
    // A half size of 100 compares a 400 by 200 pixel area, so scattered patches are enough to pass
    // 500.
    EXPECT_GT(changed(rusty, clean, {0, 0.5f, -0.5f}, 100), 500) << "rust patches gone";
    // Unlit paint of 0.9 comes to about 230 of 255, which leaves some room above the limit.
    EXPECT_GT(at(clean, {0, 0.5f, -0.5f}).r, 200) << "the paint under them";
}

}  // namespace
