// The window drawing and taking input for real, checked by its pixels.
#include <filesystem>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/runtime.h"
#include "platform/services/display.h"
#include "platform/services/services.h"
#include "platform/ui/widgets.h"
#include "platform/vehicles/navigation_overlay.h"
#include "tests/window/window_fixture.h"
#include "view/scroll_hint.h"

namespace gearloft::testing {
namespace {

using namespace eng;

// Reference canvas units (1920 x 1080, origin in the middle) to window pixels from the top.
int sx(float x) { return int(640 + x * 2.0f / 3.0f); }
// Canvas y grows upwards and window rows grow downwards, hence the minus. For example 500 gives
// 360 - 333.3, cut to row 26.
int sy(float y) { return int(360 - y * 2.0f / 3.0f); }

// Without a parent the object stays at the root of the scene, which is how canvases, cameras and
// boxes are made here.
GameObject* child(GameObject* parent, const char* name) {
    GameObject* go = Engine::createObject(name);
    if (parent) go->transform()->SetParent(parent->transform());
    return go;
}

// W needs a rect of its own. The anchors keep their defaults, which the tests take as the parent's
// middle: position 780 with width 260 spans 650 to 910 in canvas units.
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

// With the anchors on the parent's corners and no extra size, the image is as large as its parent,
// whatever that size is.
Image* fullScreen(GameObject* go, Color c) {
    Image* img = go->AddComponent<Image>();
    img->rect.anchorMin = {0, 0};
    img->rect.anchorMax = {1, 1};
    img->rect.sizeDelta = {0, 0};
    img->color = c;
    return img;
}

// The green limits of yellow and red, above 170 and below 60, keep a pixel from counting as both.
bool yellow(Rgb p) { return p.r > 200 && p.g > 170 && p.b < 90; }
bool red(Rgb p) { return p.r > 150 && p.g < 60 && p.b < 60; }

using WindowCanvasTest = WindowTest;

TEST_F(WindowCanvasTest, TextIsDrawnInsideItsRectangleAndHiddenPanelsDrawNothing) {
    GameObject* c = canvas();
    // About 13, 18, 31 in bytes: too dark to pass either colour test, so only the label and the
    // panel can be counted.
    fullScreen(child(c, "Background"), Color{0.05f, 0.07f, 0.12f, 1});
    Text* coins = widget<Text>(child(c, "Coins"), {780, 470}, {260, 60});
    coins->text = "12345";
    coins->fontSize = 36;
    coins->color = Color{1, 0.85f, 0.2f, 1};
    GameObject* panel = child(c, "Panel");
    // Switched off before its image is added, so the red is not on show in any frame before the
    // test turns it on.
    panel->SetActive(false);
    fullScreen(panel, Color::red());
    frames(2);

    Image8 img = window->readPixels();
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);
    // The upper edge has the larger canvas y, so y0 comes from 470 + 30. In pixels the rectangle
    // runs from 1073 to 1246 across and from 26 to 66 down.
    const int x0 = sx(780 - 130), x1 = sx(780 + 130), y0 = sy(470 + 30), y1 = sy(470 - 30);
    EXPECT_GT(count(img, x0, y0, x1, y1, yellow), 100) << "the label's text is in its rectangle";
    // The whole picture holds as many yellow pixels as the rectangle does, so none can lie outside
    // it.
    EXPECT_EQ(count(img, 0, 0, 1280, 720, yellow), count(img, x0, y0, x1, y1, yellow))
        << "and nowhere else";
    EXPECT_EQ(count(img, 0, 0, 1280, 720, red), 0) << "a hidden panel draws nothing";

    panel->SetActive(true);
    frames();
    img = window->readPixels();
    // Every pixel, the label's included: the panel was added to the canvas after the label and is
    // drawn over it.
    EXPECT_EQ(count(img, 0, 0, 1280, 720, red), 1280 * 720) << "shown, it covers the screen";
}

TEST_F(WindowCanvasTest, ImagesFillFromTheLeftAndCanvasesDrawBySortingOrder) {
    GameObject* top = canvas();
    // This canvas is made first, so order of creation alone would leave it underneath. Only the
    // sorting order can bring its square to the top.
    top->GetComponent<Canvas>()->sortingOrder = 5;
    widget<Image>(child(top, "Square"), {-600, 0}, {200, 200})->color = Color::blue();
    GameObject* under = canvas();
    fullScreen(child(under, "Red"), Color::red());
    Image* bar = widget<Image>(child(under, "Bar"), {300, 0}, {600, 100});
    bar->color = Color{1, 1, 0, 1};
    // The bar spans 0 to 600 in canvas units, so a quarter ends at 150, which is pixel 740. The
    // checks look at 650, inside the fill, and at 840, beyond it, where the red canvas shows.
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

    // Back spans -200 to 200 and Front 50 to 250, so at -100 there is only Back and its label.
    click(sx(-100), sy(0));
    frames();
    EXPECT_EQ(back, 1);
    click(sx(200), sy(0));
    frames();
    EXPECT_EQ(front, 1) << "where both are, the one drawn last takes it";
    EXPECT_EQ(back, 1);

    // A panel shown in front blocks the buttons under it.
    fullScreen(child(c, "Popup"), Color{0, 0, 0, 0.5f});
    // Half transparent, the popup still has to stop the click. It has not been drawn yet when the
    // click is queued, so the frame that reads the click must already take it into account.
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
    // The copy keeps the left button, so only the type and the place differ. Near the window's
    // corner there is no widget to let go over.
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
    // Outside the slider's 0 to 1, so a listener that was never called cannot pass for a value.
    float heard = -1;
    s->onValueChanged.AddListener([&](float v) { heard = v; });
    InputField* in = widget<InputField>(child(c, "Name"), {0, -200}, {600, 80});
    in->characterLimit = 4;
    std::string ended;
    in->onEndEdit.AddListener([&](std::string t) { ended = t; });
    frames();

    // The slider runs from -300 to 300, so 150 is (150 + 300) / 600 = 0.75. One pixel is worth
    // 0.0025, well within the tolerance.
    click(sx(150), sy(200));  // three quarters along
    frames();
    EXPECT_NEAR(s->value(), 0.75f, 0.01f);
    EXPECT_NEAR(heard, 0.75f, 0.01f);

    // Typed text goes to the field that has the focus, so the field is clicked before the text
    // events are sent.
    click(sx(0), sy(-200));
    frames();
    // Five characters in six bytes, since é takes two. A limit of four characters drops only the
    // exclamation mark, while four bytes would already lose the y.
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
    // The same event with another key. Return follows Backspace in the queue, so the end of the
    // edit reports the text already shortened.
    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    push(key);
    frames();
    EXPECT_EQ(in->text(), "Rém");
    EXPECT_EQ(ended, "Rém");
    EXPECT_FALSE(Input::GetKey(KeyCode::Return)) << "keys typed into a field stay out of the game";
}

TEST_F(WindowCanvasTest, AScrollViewClipsItsContentAndTheMouseAndTheHintMoveIt) {
    GameObject* c = canvas();
    // A list three times its viewport's height, red, with a green button as its last row.
    GameObject* view = child(c, "List");
    widget<Image>(view, {0, 0}, {600, 300})->color = Color{0, 0, 0.3f, 1};
    auto* scroll = view->AddComponent<ScrollRect>();
    GameObject* content = child(view, "Content");
    widget<Image>(content, {0, 0}, {600, 900})->color = Color::red();
    GameObject* last = child(content, "Last");
    // The content reaches from -450 to 450, so a row of 100 centred on -400 is flush with its
    // lower end.
    widget<Image>(last, {0, -400}, {600, 100})->color = Color::green();
    int clicks = 0;
    last->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    scroll->content = content;
    Scrollbar* bar = widget<Scrollbar>(child(c, "Bar"), {330, 0}, {30, 300});
    // At 0 the content sits (900 - 300) / 2 = 300 units higher than centred, so the last row spans
    // -150 to -50. In the window that is rows 393 to 460, the area counted below.
    scroll->verticalScrollbar = bar;  // at 0: the list's bottom
    frames();
    // The viewport is 440..840 across and 260..460 down; the list slides 400 pixels.
    auto green = [](Rgb p) { return p.g > 200 && p.r < 60 && p.b < 60; };
    Image8 img = window->readPixels();
    EXPECT_GT(count(img, 440, 393, 840, 460, green), 400 * 60) << "the last row, at the bottom";
    EXPECT_GT(count(img, 440, 260, 840, 390, red), 400 * 120);
    EXPECT_EQ(count(img, 0, 0, 1280, 720, red), count(img, 440, 260, 840, 460, red))
        << "nothing of the list outside its viewport";
    // The middle of the last row, (393 + 460) / 2.
    click(640, 427);
    frames();
    EXPECT_EQ(clicks, 1) << "the row in view takes its click";

    // A press on the row that moves on drags the list instead (down 100: 0.25 of the way up).
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 640;
    e.button.y = 427;
    push(e);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 640;
    // Below the viewport, which ends at row 460: a drag begun inside goes on outside. It covers
    // 100 of the 400 pixels the list can slide.
    move.motion.y = 527;
    push(move);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.y = 527;
    push(e);
    frames();
    EXPECT_EQ(clicks, 1) << "a drag is no click";
    EXPECT_NEAR(bar->value(), 0.25f, 0.01f) << "and the scroll bar follows the list";
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // A real wheel event carries the notch both as a whole number and as a precise one, so both
    // are filled in.
    wheel.wheel.y = 1;
    wheel.wheel.preciseY = 1;
    wheel.wheel.mouseX = 640;
    wheel.wheel.mouseY = 360;
    push(wheel);
    frames();
    // The list can slide 900 - 300 = 600 units, so 60 of them add 0.1 to the 0.25 left by the
    // drag.
    EXPECT_NEAR(bar->value(), 0.35f, 0.01f) << "a notch up: 60 canvas units nearer the top";
    img = window->readPixels();
    // At 0.35 the list is 140 pixels lower than at the bottom end, which puts the row at 533 to
    // 600, below the viewport's edge.
    EXPECT_EQ(count(img, 0, 0, 1280, 720, green), 0) << "the last row is out of view";

    // The scroll hint runs the bar to the top and back: the list goes with it.
    GameObject* hintObject = child(c, "Hint");
    // Kept off until its fields are set, so that the hint first runs with this bar and these
    // delays.
    hintObject->SetActive(false);
    auto* hint = hintObject->AddComponent<ScrollViewSliderANim>();
    hint->scrollbar = bar;
    hint->speed = 0.05f;
    hint->DelayforStart = 0.1f;
    hint->DelayForReverse = 0.2f;
    hintObject->SetActive(true);
    // The frame limit lets a bar that never arrives fail the check below instead of hanging the
    // test.
    for (int i = 0; i < 100 && bar->value() < 1; ++i) frames();
    // Compared exactly: the hint has to stop on the end itself, not near it. The same goes for 0
    // on the way back.
    ASSERT_EQ(bar->value(), 1);
    img = window->readPixels();
    // The viewport holds 400 by 200 pixels, so all but five rows' worth must be red. The green row
    // would take up 67 of them.
    EXPECT_GT(count(img, 440, 260, 840, 460, red), 400 * 195) << "the top of the list";
    for (int i = 0; i < 200 && bar->value() > 0; ++i) frames();
    ASSERT_EQ(bar->value(), 0);
    frames();
    EXPECT_GT(count(window->readPixels(), 440, 393, 840, 460, green), 400 * 60)
        << "back at the bottom";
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
    pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // the first step picks the top one
    pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(upper, 1);
    // The focus stays on the upper button after its press, so one more step down reaches the lower
    // one.
    pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 1);
}

TEST_F(WindowCanvasTest, LosingFocusPausesAndGettingItBackResumes) {
    // Sends the window event and runs the frame that reads it, so the time scale can be checked
    // straight after.
    auto focus = [&](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        push(e);
        frames();
    };
    // Never released by the test, so only the loss of focus can let the key go.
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
    // With the game at half speed, coming back has to restore the scale found when the focus went,
    // not a plain 1.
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
    // The process id keeps test processes running side by side out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("gearloft-shot-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string why;
    ASSERT_TRUE(window->screenshot((dir / "shot.png").string(), why)) << why;
    Image8 back;
    ASSERT_TRUE(readPng((dir / "shot.png").string(), back, why)) << why;
    EXPECT_EQ(back.width, 1280);
    EXPECT_EQ(back.height, 720);
    // PNG loses nothing, so the file read back must match the frame byte for byte.
    EXPECT_EQ(back.rgba, window->readPixels().rgba);
    // The folder does not exist, so the write must fail with a reason and leave no partial file
    // behind.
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
    // The folder is listed only after this. From here on there is no window to read pixels from,
    // and the reset in TearDown finds the pointer empty, which does no harm.
    window.reset();  // waits for the picture to be written
    ASSERT_TRUE(std::filesystem::is_directory(dir / "screenshots"));
    int pictures = 0;
    for (auto& f : std::filesystem::directory_iterator(dir / "screenshots")) {
        ++pictures;
        ASSERT_TRUE(readPng(f.path().string(), back, why)) << why;
        EXPECT_EQ(back.width, 1280);
        // The picture's name is not known beforehand, so it is taken from the folder and looked up
        // in the log, which must give the full path exactly once.
        EXPECT_EQ(Logger::count("screenshot saved to " + f.path().string()), 1u);
    }
    EXPECT_EQ(pictures, 1);
    std::filesystem::remove_all(dir);
}

// ---- the scene ---------------------------------------------------------------------------------

class WindowSceneTest : public WindowTest {
protected:
    // Stands 8 units back and 3 up and looks along +z, slightly down, so a larger z is farther
    // away and anything well below -8 is behind it.
    Camera* camera() {
        GameObject* go = child(nullptr, "Camera");
        go->tag = "MainCamera";
        go->transform()->setPosition({0, 3, -8});
        go->transform()->LookAt({0, 0.5f, 0});
        return go->AddComponent<Camera>();
    }
    // Every box gets the same name, so a test with several of them cannot tell them apart by
    // GameObject::Find and should keep the returned renderer.
    MeshRenderer* box(Vector3 at, std::shared_ptr<Material> m, Vector3 scale = Vector3::one()) {
        GameObject* go = child(nullptr, "Box");
        go->transform()->setPosition(at);
        go->transform()->setLocalScale(scale);
        auto* r = go->AddComponent<MeshRenderer>();
        r->sharedMesh = Mesh::Load("box");
        r->setSharedMaterial(std::move(m));
        return r;
    }
    // Pitched 50 degrees down and turned by 30, so shadows fall beside and behind a box rather
    // than straight under it. Whether they are drawn is left to the quality level.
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
    // Centred at -0.05 and 0.1 thick, so the top of the ground lies at y = 0 and the painted box
    // stands on it.
    box({0, -0.05f, 0}, ground, {40, 0.1f, 40});
    box({0, 0.5f, 0}, paint);
    frames(2);
    Image8 img = window->readPixels();
    Vector3 s = cam->WorldToScreenPoint({0, 0.5f, 0});
    // Screen points count y from the bottom and pixel() from the top, hence 719 minus y.
    Rgb at = pixel(img, int(s.x), 719 - int(s.y));
    // Light and shade change the brightness, so the channels are compared with each other. The
    // paint is 8 to 1 in red, and 2 to 1 is enough.
    EXPECT_GT(at.r, at.g * 2) << "red paint at the box's projected point";
    EXPECT_GT(at.r, at.b * 2);
    Rgb sky = pixel(img, 640, 5);
    EXPECT_GT(sky.b, sky.r) << "the sky above the horizon";

    // Moved by code, the paint follows the box on the next frame.
    GameObject::Find("Box")->transform();
    // It is the camera that moves and the box that stays, so the box's screen point has to be
    // worked out again before the pixel is read.
    cam->transform()->setPosition({4, 3, -8});
    cam->transform()->LookAt({0, 0.5f, 0});
    frames();
    img = window->readPixels();
    s = cam->WorldToScreenPoint({0, 0.5f, 0});
    at = pixel(img, int(s.x), 719 - int(s.y));
    EXPECT_GT(at.r, at.g * 2);
}

TEST_F(WindowSceneTest, TheQualityLevelDecidesWhetherTheSunCastsShadows) {
    Camera* cam = camera();
    sun();
    auto grey = Material::Create("TestGrey");
    grey->setColor(Color{0.6f, 0.6f, 0.6f, 1});
    box({0, -0.05f, 0}, grey, {40, 0.1f, 40});
    const Vector3 floating{0, 1.5f, 0};
    box(floating, grey);
    // Where the sun's ray through the floating box meets the ground.
    const Vector3 dir = GameObject::Find("Sun")->transform()->forward();
    // Follows the ray until y is 0. The sun points down, so -dir.y is positive, about 0.77 at 50
    // degrees, and 1.5 / 0.77 is a way of about 1.96, ending near x 0.63, z 1.09.
    const Vector3 s = cam->WorldToScreenPoint(floating + dir * (floating.y / -dir.y));
    // Sums the three channels at the shadow's place after one frame at the given level. It leaves
    // that level set, so the caller has to put the old one back.
    auto light = [&](int level) {
        QualitySettings::SetQualityLevel(level);
        frames();
        Rgb p = pixel(window->readPixels(), int(s.x), 719 - int(s.y));
        return p.r + p.g + p.b;
    };
    const int before = QualitySettings::GetQualityLevel();
    // Declarators are evaluated from left to right, so the low level is drawn first and the high
    // one second.
    const int low = light(0), high = light(2);
    QualitySettings::SetQualityLevel(before);
    EXPECT_LT(high, low * 0.7) << "Low has no shadows, High has (" << low << " vs " << high << ")";
}

TEST_F(WindowSceneTest, OneDrawCallPerMeshAndMaterialAndWhatIsBehindIsCulled) {
    camera();
    auto a = Material::Create("TestA"), b = Material::Create("TestB");
    // Five across and four deep, with the materials taking turns: ten boxes each, so neighbours in
    // creation order never share a material.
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
    // The channels cannot be negative, so a sum of 0 means pure black, asked here of every pixel
    // in the window.
    EXPECT_EQ(count(img, 0, 0, 1280, 720, [](Rgb p) { return p.r + p.g + p.b == 0; }), 1280 * 720)
        << "no camera on the screen: black";
}

TEST_F(WindowSceneTest, AGuideArrowMeshDrawsItsShapePointingAhead) {
    const std::string oldRoot = Assets::root();
    // The arrow is loaded from the game's own content, so the root has to point there before
    // Mesh::Load. It is shared by the whole process and is put back once the frame is drawn.
    Assets::setRoot(Runtime::defaultContentDir());
    GameObject* eye = child(nullptr, "Camera");
    eye->transform()->setPosition({0, 3, 0});
    eye->transform()->setEulerAngles({90, 0, 0});  // looking down, +z up the screen
    Camera* cam = eye->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();
    GameObject* arrow = child(nullptr, "Arrow");
    auto* r = arrow->AddComponent<MeshRenderer>();
    r->sharedMesh = Mesh::Load("arrow");
    ASSERT_TRUE(r->sharedMesh);
    // Unlit, so no light is needed and the colour arrives as set, about 255, 204, 0, which
    // yellow() accepts.
    auto paint = Material::Create("TestArrow", "Unlit/Color");
    paint->setColor(Color{1, 0.8f, 0, 1});
    r->setSharedMaterial(paint);
    frames();
    Assets::setRoot(oldRoot);
    Image8 img = window->readPixels();
    auto drawn = [&](Vector3 p) {
        Vector3 s = cam->WorldToScreenPoint(p);
        return yellow(pixel(img, int(s.x), 719 - int(s.y)));
    };
    EXPECT_TRUE(drawn({0, 0, -0.4f})) << "the shaft";
    EXPECT_TRUE(drawn({0, 0, 0.35f})) << "the head";
    // Together with the next check this tells head from shaft: at the same 0.3 to the side, the
    // arrow is there at z 0.15 and missing at z -0.3.
    EXPECT_TRUE(drawn({0.3f, 0, 0.15f})) << "the head's wing";
    EXPECT_FALSE(drawn({0.3f, 0, -0.3f})) << "beside the shaft";
    EXPECT_FALSE(drawn({0, 0, 0.6f})) << "beyond the tip";
}

TEST_F(WindowSceneTest, TheNavigationMarkerShowsOverItsTargetOrAtTheEdge) {
    Camera* cam = camera();
    GameObject* car = child(nullptr, "Car");
    GameObject* hud = child(nullptr, "Hud");
    auto* nav = hud->AddComponent<NavigationOverlay>();
    nav->Follow(car, cam);
    // The blue must lie between 60 and 160, so a pure green would not count as the marker.
    auto green = [](Rgb p) { return p.g > 180 && p.r < 90 && p.b > 60 && p.b < 160; };
    // Green pixels within 40 of where the marker was put.
    auto near = [&] {
        Image8 img = window->readPixels();
        const Vector2 at = nav->markerScreenPoint();
        const int x = int(at.x), y = 719 - int(at.y);
        // The square may reach past the picture when the marker sits at the edge; count() cuts it
        // to the picture.
        return count(img, x - 40, y - 40, x + 40, y + 40, green);
    };
    frames();
    ASSERT_TRUE(nav->markerOnScreen());
    EXPECT_GT(near(), 200) << "a pin over the car";
    nav->Hide();
    frames();
    EXPECT_EQ(near(), 0) << "hidden";
    // Shown again first, so that the canvas being off is the only thing left to hide the marker.
    nav->Show();
    nav->DisableCanvas();
    frames();
    EXPECT_EQ(near(), 0) << "its canvas off";
    nav->EnableCanvas();
    car->transform()->setPosition({0, 0, -30});  // behind the camera
    frames();
    ASSERT_FALSE(nav->markerOnScreen());
    EXPECT_GT(near(), 150) << "pinned to the edge, pointing the way";
    // The middle 600 by 400 pixels. A target behind the camera must not leave a marker there as if
    // it were ahead.
    EXPECT_EQ(count(window->readPixels(), 340, 160, 940, 560, green), 0)
        << "and nothing in the middle";
}

}  // namespace
}  // namespace gearloft::testing
