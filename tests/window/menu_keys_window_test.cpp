// The menus driven from the keyboard and the pad alone, through SDL's own event queue.
#include <cmath>

#include "garage/car_customization.h"
#include "platform/core/assets.h"
#include "platform/core/random.h"
#include "platform/core/scene_file.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"
#include "shell/main_menu.h"
#include "shell/progress_keys.h"
#include "tests/window/open_world_window.h"
#include "tests/window/window_fixture.h"

namespace gearloft::testing {
namespace {

using namespace eng;

// Sends key, pad and mouse events to the running window and checks which widget has the focus,
// which panel is up and how the player moves. The focus is read from pointer 0's feedback and the
// panels from the menu's own references. A test is one continuous walk: a press starts from the
// focus and panel the one before it left, so its steps cannot be reordered. Later tests swap the
// main menu for a hand-built canvas or the open world, where the game itself wants the arrows.
class MenuKeysWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so this one must stop
        // by itself before it loads a scene.
        if (IsSkipped()) return;
        useBundledContent();
        // Emptied first, then given the one entry, and both before LoadScene, so the menu starts
        // from the same stored state whatever ran earlier.
        Prefs().DeleteAll();
        Prefs().SetInt(Keys::FirstEntry, 1);
        Random::InitState(7);
        SceneManager::LoadScene("MainMenu");
        frames(5);
        // A raw pointer into the loaded scene, good for as long as the scene is. A failed
        // assertion here also keeps the test body from running with a null menu.
        menu = VL_MainMenuManager::Instance.get();
        ASSERT_TRUE(menu) << "the menu is up";
    }
    // Runs after a skipped or failed SetUp too. The store is emptied after the base teardown, so a
    // value written during it is wiped as well.
    void TearDown() override {
        WindowTest::TearDown();
        Prefs().DeleteAll();
        Random::reset();
    }
    Widget* focused() const { return window->pointer().feedback(0).focused; }
    // Null when the path finds no object or the object carries no Button.
    static Button* button(const char* path) {
        GameObject* go = GameObject::Find(path);
        return go ? go->GetComponent<Button>() : nullptr;
    }
    // Asks activeInHierarchy, so a panel under a switched-off parent counts as hidden, and so does
    // an empty reference.
    bool shown(const Ref<GameObject>& panel) const { return panel && panel->activeInHierarchy(); }

    VL_MainMenuManager* menu = nullptr;
};

TEST_F(MenuKeysWindowTest, ArrowsTabAndReturnWalkFromTheMainMenuToTheVehicles) {
    ASSERT_TRUE(shown(menu->mainMenuManager_MainMenuPanel));
    const Image8 before = window->readPixels();
    key(SDL_SCANCODE_DOWN);
    ASSERT_NE(focused(), nullptr) << "Down takes the focus";
    EXPECT_EQ(focused(), button("Canvas/MainMenuPanel/UnlockAllCars")) << "from the top left";
    frames();
    // Compares the whole picture, so a change anywhere passes; the frame run before it gives the
    // new focus time to be drawn.
    EXPECT_NE(window->readPixels().rgba, before.rgba) << "the focus is drawn";

    // Tab runs in reading order and Shift+Tab back; both wrap.
    key(SDL_SCANCODE_TAB);
    EXPECT_EQ(focused(), button("Canvas/MainMenuPanel/Play"));
    // Two steps back from Play: the first reaches UnlockAllCars, the second wraps round to Exit.
    // The single Tab after that wraps forward again.
    key(SDL_SCANCODE_TAB, KMOD_LSHIFT);
    key(SDL_SCANCODE_TAB, KMOD_LSHIFT);
    EXPECT_EQ(focused(), button("Canvas/MainMenuPanel/Exit")) << "back past the first";
    key(SDL_SCANCODE_TAB);
    EXPECT_EQ(focused(), button("Canvas/MainMenuPanel/UnlockAllCars"));

    key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(focused(), button("Canvas/MainMenuPanel/Play"));
    key(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(shown(menu->mainMenuManager_ModeSelectionPanel)) << "Return pressed Play";
    EXPECT_FALSE(shown(menu->mainMenuManager_MainMenuPanel));

    // Space presses too.
    key(SDL_SCANCODE_TAB);
    // Play went away with its panel, so Tab has to find its next stop on the panel that replaced
    // it.
    EXPECT_EQ(focused(), button("Canvas/ModeSelectionPanel/CarMode"));
    key(SDL_SCANCODE_SPACE);
    ASSERT_TRUE(shown(menu->mainMenuManager_GunSelectionPanel));

    // Left and Right browse the vehicles, and stop where the arrow buttons do.
    const int first = menu->mainMenuManager_SelectedCar;
    // Counted from the car selected on arrival: one right gives first + 1, one left gives first,
    // and another left must stay there rather than wrap to the last car.
    key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(menu->mainMenuManager_SelectedCar, first + 1);
    key(SDL_SCANCODE_LEFT);
    EXPECT_EQ(menu->mainMenuManager_SelectedCar, first);
    key(SDL_SCANCODE_LEFT);
    EXPECT_EQ(menu->mainMenuManager_SelectedCar, first) << "the first car has no left arrow";

    // The screen's own Back button, from the keyboard.
    Button* back = button("Canvas/VehicleSelectionPanel/Back");
    // The number of stops before Back is left open, but capped at 12 so that an unreachable button
    // ends in the assertion below and not in an endless loop.
    for (int i = 0; i < 12 && focused() != back; ++i) key(SDL_SCANCODE_TAB);
    ASSERT_EQ(focused(), back);
    key(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(shown(menu->mainMenuManager_ModeSelectionPanel));
    EXPECT_FALSE(shown(menu->mainMenuManager_GunSelectionPanel));
}

TEST_F(MenuKeysWindowTest, ThePadWalksTheSameFocus) {
    // The same route as with the keyboard: Down lands on UnlockAllCars, Right moves to Play and A
    // presses it.
    pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(focused(), button("Canvas/MainMenuPanel/UnlockAllCars"));
    pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    pad(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(shown(menu->mainMenuManager_ModeSelectionPanel));
    // A focus the pad left behind is the keyboard's to move on.
    key(SDL_SCANCODE_TAB);
    EXPECT_EQ(focused(), button("Canvas/ModeSelectionPanel/CarMode"));
    // A presses the button that Tab focused, so the two devices share one focus.
    pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(shown(menu->mainMenuManager_GunSelectionPanel));
}

TEST_F(MenuKeysWindowTest, TheSettingsSlidersMoveWithTheArrows) {
    key(SDL_SCANCODE_TAB);
    Button* setting = button("Canvas/MainMenuPanel/Setting");
    for (int i = 0; i < 10 && focused() != setting; ++i) key(SDL_SCANCODE_TAB);
    ASSERT_EQ(focused(), setting);
    key(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(shown(menu->mainMenuManager_SettingPanel));
    key(SDL_SCANCODE_TAB);
    // The cast gives null both for no focus and for another kind of widget, so one assertion
    // covers the two.
    auto* slider = dynamic_cast<Slider*>(focused());
    ASSERT_NE(slider, nullptr) << "the first setting is a slider";
    const float was = slider->value();
    // A slider at its minimum cannot go left and would look stuck, so it is pushed right instead.
    // With a minimum of 0, a value of 0.5 goes left and a value of 0 goes right.
    key(was > slider->minValue ? SDL_SCANCODE_LEFT : SDL_SCANCODE_RIGHT);
    EXPECT_NE(slider->value(), was);
    EXPECT_EQ(focused(), slider) << "a slider keeps the focus while it moves";

    Button* back = button("Canvas/SettingPanel/Back");
    for (int i = 0; i < 10 && focused() != back; ++i) key(SDL_SCANCODE_TAB);
    ASSERT_EQ(focused(), back);
    key(SDL_SCANCODE_SPACE);
    EXPECT_TRUE(shown(menu->mainMenuManager_MainMenuPanel));
    EXPECT_FALSE(shown(menu->mainMenuManager_SettingPanel));
}

// Something steering with the movement axes, as a car or the character on foot does.
struct Steering : Behaviour {
    // The value is dropped on purpose: reading the axis during a frame is what makes the arrows
    // count as the game's.
    void Update() override { Input::GetAxis("Horizontal"); }
};

using KeyFocusWindowTest = WindowTest;


TEST_F(KeyFocusWindowTest, WhileTheGameSteersArrowsAndSpaceAreItsButTabAndReturnReachTheHud) {
    GameObject* c = Engine::createObject("Canvas");
    c->AddComponent<Canvas>();
    GameObject* b = Engine::createObject("Pause");
    b->transform()->SetParent(c->transform());
    Image* img = b->AddComponent<Image>();
    img->rect.sizeDelta = {300, 100};
    int presses = 0;
    b->AddComponent<Button>()->onClick.AddListener([&] { ++presses; });
    GameObject* driver = Engine::createObject("Driver");
    auto* steering = driver->AddComponent<Steering>();
    // Lets Steering's Update read the axis before the first key arrives.
    frames(2);

    auto focus = [&] { return window->pointer().feedback(0).focused; };
    key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(focus(), nullptr) << "the arrows steer";
    key(SDL_SCANCODE_TAB);
    ASSERT_NE(focus(), nullptr);
    key(SDL_SCANCODE_SPACE);
    // Tab has just focused the button, so a Space that still pressed it would show here as 1.
    EXPECT_EQ(presses, 0) << "Space is the handbrake or a jump here";
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(presses, 1);

    // Once nothing steers, the arrows and Space are the menus' again.
    steering->setEnabled(false);
    // A disabled behaviour gets no Update, so the axis goes unread for these frames. The button
    // still has the focus, and Space takes the count from 1 to 2.
    frames(3);
    key(SDL_SCANCODE_SPACE);
    EXPECT_EQ(presses, 2);
}

using OnFootKeysWindowTest = open_world_window::OpenWorldWindow;

TEST_F(OnFootKeysWindowTest, TheMouseTurnsTheWalkerAndTheArrowsWalkWhileTabReachesTheHud) {
    Transform* player = gm->gameManager_Player->transform();
    // Fills in the absolute position and leaves the relative fields zero. The first call therefore
    // sets the starting point, and the second makes the turn that is measured.
    auto motion = [](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
        Engine::frame(1.0 / 60.0);
    };
    motion(600, 360);
    const float yaw = player->eulerAngles().y;
    motion(640, 360);  // 40 pixels right
    // The remainder folds the difference into -180 to 180, so a turn across north still reads
    // right: from 355 to 5 is -350, which becomes 10.
    EXPECT_NEAR(std::remainder(player->eulerAngles().y - yaw, 360.0f), 10, 0.5f);

    const Vector3 at = player->position();
    // Pushed by hand so that the key stays down for 30 frames. The same event is sent again as the
    // release and keeps its scancode.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_UP;
    SDL_PushEvent(&e);
    frames(30);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
    frames(2);
    EXPECT_GT((player->position() - at).magnitude(), 0.5f) << "Up walks";
    auto focused = [&] { return window->pointer().feedback(0).focused; };
    EXPECT_EQ(focused(), nullptr) << "and takes no focus from the walk";
    key(SDL_SCANCODE_TAB);
    EXPECT_NE(focused(), nullptr) << "Tab reaches the HUD";
}

TEST_F(OnFootKeysWindowTest, TheGarageMenuTakesTheArrows) {
    ASSERT_TRUE(getIntoFirstCar());
    // The manager holds a more general reference, so the cast gives null if another kind of
    // customization is plugged in.
    auto* garage = dynamic_cast<VL_Car_Customization*>(gm->gameManger_Customization.get());
    ASSERT_TRUE(garage);
    garage->Car_Customization_Start();
    frames(30);
    GameObject* ui = garage->Car_Customization_UI.get();
    ASSERT_TRUE(ui && ui->activeInHierarchy());
    key(SDL_SCANCODE_DOWN);
    Widget* w = window->pointer().feedback(0).focused;
    ASSERT_NE(w, nullptr) << "the car stands still in the bay, so the arrows are the menu's";
    bool inGarageMenu = false;
    // Climbs from the focused widget to the root, since it may sit several levels below the menu;
    // one match on the way is enough.
    for (Transform* t = w->transform(); t; t = t->parent()) inGarageMenu |= t == ui->transform();
    EXPECT_TRUE(inGarageMenu) << w->gameObject()->name;
}

}  // namespace
}  // namespace gearloft::testing
