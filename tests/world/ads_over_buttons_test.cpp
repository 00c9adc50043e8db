// Every screen that shows the medium rectangle ad, laid out as the window lays it out at a few
// window shapes: no button the player can tap lies under the ad, and the ad does not sit on a
// banner. The layout is computed, not looked at, so a panel moved under the ad fails here.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/render/ui_layout.h"
#include "platform/ui/widgets.h"
#include "platform/window/service_screens.h"
#include "shell/loading.h"
#include "shell/main_menu.h"
#include "tests/content/gameplay_arrival.h"

namespace gearloft {
namespace {
using namespace eng;

struct WindowShape {
    int w, h;
};
constexpr WindowShape kShapes[] = {{1920, 1080}, {1280, 720}, {1024, 768}, {2560, 1080}, {800, 600}};

class AdsOverButtonsTest : public testing::GameplayArrivalTest {
protected:
    static void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // From the first scene as the game starts, so the ads are placed as its ad service says.
    static void bootToMenu() {
        SceneManager::clearRegistry();
        registerSceneFolder(Runtime::defaultContentDir() + "/scenes");
        SceneManager::LoadScene("Splash");
        frame();
        for (int i = 0; i < 2000 && SceneManager::GetActiveScene().name != "MainMenu"; ++i) frame();
        ASSERT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
        frames(120);  // the menu's ads load
    }

    // What the shown MREC covers at this window shape: the paths of the tappable buttons under
    // it, and "banner" when it overlaps a banner. Fails the test when no MREC is shown.
    static std::vector<std::string> covered(const WindowShape& s) {
        ServiceScreens screens(false);
        const float scale = ui::canvasScale(s.w, s.h);
        std::vector<ServiceScreens::Shown> views = screens.shown(s.w, s.h, scale);
        const ServiceScreens::Shown* mrec = nullptr;
        for (const auto& v : views)
            if (v.format == sdk::AdFormat::Mrec) mrec = &v;
        if (!mrec) {
            ADD_FAILURE() << "no MREC shown";
            return {};
        }
        auto meets = [](const ui::Rect& a, const ui::Rect& b) {
            const ui::Rect i = a.intersect(b);
            return i.width() > 0 && i.height() > 0;
        };
        std::vector<std::string> out;
        for (const auto& v : views)
            if (v.format == sdk::AdFormat::Banner && meets(v.rect, mrec->rect)) out.push_back("banner");
        for (const ui::Placed& p : ui::layout(s.w, s.h)) {
            auto* button = dynamic_cast<Button*>(p.widget);
            if (!button || ui::handlerOf(button->gameObject()) != button) continue;
            if (meets(p.objectRect.intersect(p.clip), mrec->rect))
                out.push_back(button->gameObject()->path());
        }
        return out;
    }
    static void expectClear(const std::string& screen) {
        for (const WindowShape& s : kShapes)
            EXPECT_EQ(covered(s), std::vector<std::string>{})
                << screen << " at " << s.w << " x " << s.h;
    }
};

TEST_F(AdsOverButtonsTest, MenuScreensWithTheMrecKeepTheirButtonsClear) {
    ASSERT_NO_FATAL_FAILURE(bootToMenu());
    VL_MainMenuManager* menu = VL_MainMenuManager::Instance.get();
    ASSERT_TRUE(menu);
    const std::pair<const char*, std::function<void()>> screens[] = {
        {"settings", [&] { menu->Setting(); }},
        {"quit question", [&] { menu->Exit(); }},
    };
    for (const auto& [name, open] : screens) {
        open();
        frames(2);
        expectClear(name);
        menu->ReturntoMenu();
        frames(2);
    }
}

TEST_F(AdsOverButtonsTest, OpenWorldScreensWithTheMrecKeepTheirButtonsClear) {
    ASSERT_NO_FATAL_FAILURE(bootToMenu());
    Prefs().SetInt("FirstEntry", 1);
    SceneManager::LoadScene("Gameplay");
    frames(120);
    UiManager_Game* hud = UiManager_Game::instance.get();
    ASSERT_TRUE(hud);
    hud->OnPause();
    frames(2);
    expectClear("pause");
    hud->OnResume();
    frames(2);
    hud->InitFakeLoading("");
    frames(2);
    expectClear("loading cover");
    frames(400);

    // at the wheel the car's own buttons are on screen too
    Gamemanager* gm = Gamemanager::instance.get();
    gm->gameManager_Player->transform()->setPosition({-137, 0.05f, -168});
    frames(5);
    gm->GameManager_Get_In_Get_Out_Car();
    frames(2);
    ASSERT_TRUE(gm->isPlayerInCar);
    ASSERT_TRUE(gm->gameManager_Player_Car_UI->activeInHierarchy());
    hud->OnPause();
    frames(2);
    expectClear("pause in a car");
}

}  // namespace
}  // namespace gearloft
