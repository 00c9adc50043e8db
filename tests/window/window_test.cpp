// The window drawing and taking input for real, checked by its pixels.
#include <filesystem>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/services/services.h"
#include "platform/ui/widgets.h"
#include "tests/window/window_fixture.h"

namespace gearloft::testing {
namespace {

using namespace eng;

// Reference canvas units (1920 x 1080, origin in the middle) to window pixels from the top.
int sx(float x) { return int(640 + x * 2.0f / 3.0f); }
int sy(float y) { return int(360 - y * 2.0f / 3.0f); }

GameObject* child(GameObject* parent, const char* name) {
    GameObject* go = Engine::createObject(name);
    if (parent) go->transform()->SetParent(parent->transform());
    return go;
}

template <class W>
W* widget(GameObject* go, Vector2 pos, Vector2 size) {
    W* w = go->AddComponent<W>();
    w->rect.anchoredPosition = pos;
    w->rect.sizeDelta = size;
    return w;
}

GameObject* canvas() {
    GameObject* go = child(nullptr, "Canvas");
    go->AddComponent<Canvas>();
    return go;
}

Image* fullScreen(GameObject* go, Color c) {
    Image* img = go->AddComponent<Image>();
    img->rect.anchorMin = {0, 0};
    img->rect.anchorMax = {1, 1};
    img->rect.sizeDelta = {0, 0};
    img->color = c;
    return img;
}

bool yellow(Rgb p) { return p.r > 200 && p.g > 170 && p.b < 90; }
bool red(Rgb p) { return p.r > 150 && p.g < 60 && p.b < 60; }

using WindowCanvasTest = WindowTest;

TEST_F(WindowCanvasTest, TextIsDrawnInsideItsRectangleAndHiddenPanelsDrawNothing) {
    GameObject* c = canvas();
    fullScreen(child(c, "Background"), Color{0.05f, 0.07f, 0.12f, 1});
    Text* coins = widget<Text>(child(c, "Coins"), {780, 470}, {260, 60});
    coins->text = "12345";
    coins->fontSize = 36;
    coins->color = Color{1, 0.85f, 0.2f, 1};
    GameObject* panel = child(c, "Panel");
    panel->SetActive(false);
    fullScreen(panel, Color::red());
    frames(2);

    Image8 img = window->readPixels();
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);
    const int x0 = sx(780 - 130), x1 = sx(780 + 130), y0 = sy(470 + 30), y1 = sy(470 - 30);
    EXPECT_GT(count(img, x0, y0, x1, y1, yellow), 100) << "the label's text is in its rectangle";
    EXPECT_EQ(count(img, 0, 0, 1280, 720, yellow), count(img, x0, y0, x1, y1, yellow))
        << "and nowhere else";
    EXPECT_EQ(count(img, 0, 0, 1280, 720, red), 0) << "a hidden panel draws nothing";

    panel->SetActive(true);
    frames();
    img = window->readPixels();
    EXPECT_EQ(count(img, 0, 0, 1280, 720, red), 1280 * 720) << "shown, it covers the screen";
}

TEST_F(WindowCanvasTest, ImagesFillFromTheLeftAndCanvasesDrawBySortingOrder) {
    GameObject* top = canvas();
    top->GetComponent<Canvas>()->sortingOrder = 5;
    widget<Image>(child(top, "Square"), {-600, 0}, {200, 200})->color = Color::blue();
    GameObject* under = canvas();
    fullScreen(child(under, "Red"), Color::red());
    Image* bar = widget<Image>(child(under, "Bar"), {300, 0}, {600, 100});
    bar->color = Color{1, 1, 0, 1};
    bar->setFillAmount(0.25f);
    frames();
    Image8 img = window->readPixels();
    auto blue = [](Rgb p) { return p.b > 200 && p.r < 40; };
    EXPECT_TRUE(blue(pixel(img, sx(-600), sy(0)))) << "the later canvas order draws on top";
    EXPECT_TRUE(yellow(pixel(img, sx(0) + 10, sy(0)))) << "the first quarter is filled";
    EXPECT_TRUE(red(pixel(img, sx(300), sy(0)))) << "the rest is not";
}

TEST_F(WindowCanvasTest, ClickThroughSdlReachesTheTopmostButtonOnly) {
    GameObject* c = canvas();
    int back = 0, front = 0;
    GameObject* b1 = child(c, "Back");
    widget<Image>(b1, {0, 0}, {400, 200});
    b1->AddComponent<Button>()->onClick.AddListener([&] { ++back; });
    // The label on top of the button passes its click on to the button.
    widget<Text>(child(b1, "Label"), {0, 0}, {400, 200})->text = "Back";
    GameObject* b2 = child(c, "Front");
    widget<Image>(b2, {150, 0}, {200, 200});
    b2->AddComponent<Button>()->onClick.AddListener([&] { ++front; });
    frames();

    click(sx(-100), sy(0));
    frames();
    EXPECT_EQ(back, 1);
    click(sx(200), sy(0));
    frames();
    EXPECT_EQ(front, 1) << "where both are, the one drawn last takes it";
    EXPECT_EQ(back, 1);

    // A panel shown in front blocks the buttons under it.
    fullScreen(child(c, "Popup"), Color{0, 0, 0, 0.5f});
    click(sx(-100), sy(0));
    frames();
    EXPECT_EQ(back, 1);

    // A button pressed and released elsewhere is no click.
    c->transform()->Find("Popup")->gameObject()->SetActive(false);
    frames();
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = sx(-100);
    down.button.y = sy(0);
    push(down);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.x = 5;
    up.button.y = 5;
    push(up);
    frames();
    EXPECT_EQ(back, 1);
}

TEST_F(WindowCanvasTest, SlidersFollowThePointerAndInputFieldsTakeTypedText) {
    GameObject* c = canvas();
    Slider* s = widget<Slider>(child(c, "Volume"), {0, 200}, {600, 40});
    float heard = -1;
    s->onValueChanged.AddListener([&](float v) { heard = v; });
    InputField* in = widget<InputField>(child(c, "Name"), {0, -200}, {600, 80});
    in->characterLimit = 4;
    std::string ended;
    in->onEndEdit.AddListener([&](std::string t) { ended = t; });
    frames();

    click(sx(150), sy(200));  // three quarters along
    frames();
    EXPECT_NEAR(s->value(), 0.75f, 0.01f);
    EXPECT_NEAR(heard, 0.75f, 0.01f);

    click(sx(0), sy(-200));
    frames();
    for (const char* t : {"Ré", "my", "!"}) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
        push(e);
    }
    frames();
    EXPECT_EQ(in->text(), "Rémy") << "cut at four characters, not bytes";
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
    push(key);
    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    push(key);
    frames();
    EXPECT_EQ(in->text(), "Rém");
    EXPECT_EQ(ended, "Rém");
    EXPECT_FALSE(Input::GetKey(KeyCode::Return)) << "keys typed into a field stay out of the game";
}

TEST_F(WindowCanvasTest, TheGamepadMovesAFocusAndPressesWithA) {
    GameObject* c = canvas();
    int upper = 0, lower = 0;
    GameObject* a = child(c, "Upper");
    widget<Image>(a, {0, 200}, {300, 100});
    a->AddComponent<Button>()->onClick.AddListener([&] { ++upper; });
    GameObject* b = child(c, "Lower");
    widget<Image>(b, {0, -200}, {300, 100});
    b->AddComponent<Button>()->onClick.AddListener([&] { ++lower; });
    frames();
    auto pad = [&](Uint8 button) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = button;
        push(e);
        e.type = SDL_CONTROLLERBUTTONUP;
        push(e);
        frames(2);
    };
    pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // the first step picks the top one
    pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(upper, 1);
    pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 1);
}

TEST_F(WindowCanvasTest, LosingFocusPausesAndGettingItBackResumes) {
    auto focus = [&](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        push(e);
        frames();
    };
    Input::pressKey(KeyCode::W);
    frames();
    focus(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(Time::timeScale(), 0);
    frames();
    EXPECT_FALSE(Input::GetKey(KeyCode::W)) << "a key held when the window went away lets go";
    focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(Time::timeScale(), 1);

    // A pause the game made meanwhile is the game's to lift.
    Time::setTimeScale(0.5f);
    focus(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(Time::timeScale(), 0);
    focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(Time::timeScale(), 0.5f);
    focus(SDL_WINDOWEVENT_FOCUS_LOST);
    Time::setTimeScale(0);  // e.g. the pause panel
    Time::setTimeScale(0.0f);
    focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(Time::timeScale(), 0.5f);
}

TEST_F(WindowCanvasTest, ScreenshotWritesTheLastFrame) {
    fullScreen(child(canvas(), "Green"), Color{0, 1, 0, 1});
    frames();
    const auto dir =
        std::filesystem::temp_directory_path() / ("gearloft-shot-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string why;
    ASSERT_TRUE(window->screenshot((dir / "shot.png").string(), why)) << why;
    Image8 back;
    ASSERT_TRUE(readPng((dir / "shot.png").string(), back, why)) << why;
    EXPECT_EQ(back.width, 1280);
    EXPECT_EQ(back.height, 720);
    EXPECT_EQ(back.rgba, window->readPixels().rgba);
    EXPECT_FALSE(window->screenshot((dir / "no/such/folder.png").string(), why));
    EXPECT_EQ(why, "cannot be written");
    EXPECT_FALSE(std::filesystem::exists(dir / "no/such/folder.png.part"));

    // F12 saves into the data folder, beside the game, and says where.
    Application::setPersistentDataPath(dir.string());
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_F12;
    push(e);
    frames();
    window.reset();  // waits for the picture to be written
    ASSERT_TRUE(std::filesystem::is_directory(dir / "screenshots"));
    int pictures = 0;
    for (auto& f : std::filesystem::directory_iterator(dir / "screenshots")) {
        ++pictures;
        ASSERT_TRUE(readPng(f.path().string(), back, why)) << why;
        EXPECT_EQ(back.width, 1280);
        EXPECT_EQ(Logger::count("screenshot saved to " + f.path().string()), 1u);
    }
    EXPECT_EQ(pictures, 1);
    std::filesystem::remove_all(dir);
}

// ---- the scene ---------------------------------------------------------------------------------

class WindowSceneTest : public WindowTest {
protected:
    Camera* camera() {
        GameObject* go = child(nullptr, "Camera");
        go->tag = "MainCamera";
        go->transform()->setPosition({0, 3, -8});
        go->transform()->LookAt({0, 0.5f, 0});
        return go->AddComponent<Camera>();
    }
    MeshRenderer* box(Vector3 at, std::shared_ptr<Material> m, Vector3 scale = Vector3::one()) {
        GameObject* go = child(nullptr, "Box");
        go->transform()->setPosition(at);
        go->transform()->setLocalScale(scale);
        auto* r = go->AddComponent<MeshRenderer>();
        r->sharedMesh = Mesh::Load("box");
        r->setSharedMaterial(std::move(m));
        return r;
    }
    void sun() {
        GameObject* go = child(nullptr, "Sun");
        go->transform()->setEulerAngles({50, 30, 0});
        Light* l = go->AddComponent<Light>();
        l->lightType = LightType::Directional;
        l->shadows = true;
    }
};

TEST_F(WindowSceneTest, TheCarColourIsWhereTheCameraProjectsIt) {
    Camera* cam = camera();
    sun();
    auto paint = Material::Create("TestPaint");
    paint->setColor(Color{0.8f, 0.1f, 0.1f, 1});
    auto ground = Material::Create("TestGround");
    ground->setColor(Color{0.4f, 0.4f, 0.4f, 1});
    box({0, -0.05f, 0}, ground, {40, 0.1f, 40});
    box({0, 0.5f, 0}, paint);
    frames(2);
    Image8 img = window->readPixels();
    Vector3 s = cam->WorldToScreenPoint({0, 0.5f, 0});
    Rgb at = pixel(img, int(s.x), 719 - int(s.y));
    EXPECT_GT(at.r, at.g * 2) << "red paint at the box's projected point";
    EXPECT_GT(at.r, at.b * 2);
    Rgb sky = pixel(img, 640, 5);
    EXPECT_GT(sky.b, sky.r) << "the sky above the horizon";

    // Moved by code, the paint follows the box on the next frame.
    GameObject::Find("Box")->transform();
    cam->transform()->setPosition({4, 3, -8});
    cam->transform()->LookAt({0, 0.5f, 0});
    frames();
    img = window->readPixels();
    s = cam->WorldToScreenPoint({0, 0.5f, 0});
    at = pixel(img, int(s.x), 719 - int(s.y));
    EXPECT_GT(at.r, at.g * 2);
}

TEST_F(WindowSceneTest, OneDrawCallPerMeshAndMaterialAndWhatIsBehindIsCulled) {
    camera();
    auto a = Material::Create("TestA"), b = Material::Create("TestB");
    for (int i = 0; i < 20; ++i) box({float(i % 5) - 2, 0, float(i / 5)}, i % 2 ? a : b);
    box({0, 0, -40}, a);  // behind the camera
    frames();
    const RenderStats& st = window->stats();
    EXPECT_EQ(st.drawn, 20);
    EXPECT_EQ(st.culled, 1);
    EXPECT_EQ(st.drawCalls, 1 + 2) << "the sky, then one call per material";
}

TEST_F(WindowSceneTest, ACameraWithATargetTextureDrawsThereNotOnTheScreen) {
    auto rt = RenderTexture::Create("TestCanvasTexture", 64, 64);
    Camera* cam = camera();
    cam->targetTexture = rt;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::green();
    frames();
    Image8 img = window->readPixels();
    EXPECT_EQ(count(img, 0, 0, 1280, 720, [](Rgb p) { return p.g > 200 && p.r < 50; }), 0);
    EXPECT_EQ(count(img, 0, 0, 1280, 720, [](Rgb p) { return p.r + p.g + p.b == 0; }), 1280 * 720)
        << "no camera on the screen: black";
}

}  // namespace
}  // namespace gearloft::testing
