#pragma once
// The open world as the game ships it, loaded in the real window as a returning player who
// owns the first car: the fixture of the window tests that play in it.
#include <cmath>
#include <string>

#include "ads/hud_rewards.h"
#include "platform/core/assets.h"
#include "platform/core/random.h"
#include "platform/core/scene_file.h"
#include "platform/render/camera.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"
#include "shell/progress_keys.h"
#include "shell/sound.h"
#include "tests/window/window_fixture.h"
#include "tests/world/world_signals.h"
#include "view/countdown_timer.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/player_car.h"
#include "world/test_drive.h"

namespace gearloft::testing {
namespace open_world_window {
using namespace eng;

class OpenWorldWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        useBundledContent();
        // A returning player with the first car, which the menu grants to everyone.
        Prefs().DeleteAll();
        Prefs().SetInt(Keys::CurrentGun(0), 1);
        Prefs().SetInt(Keys::FirstEntry, 1);
        storedProgress();
        Random::InitState(7);
        SceneManager::LoadScene("Gameplay");
        frames(60);  // past the "ad coming up" notice of the arrival
        gm = Gamemanager::instance.get();
        hud = UiManager_Game::instance.get();
        ASSERT_TRUE(gm && hud) << "the open world is up";
    }
    void TearDown() override {
        forgetWorldSignalListeners();
        WindowTest::TearDown();
        Prefs().DeleteAll();
        Random::reset();
        Time::setTimeScale(1);
    }

    // What a test's player has stored before the open world loads (it loads once per test).
    virtual void storedProgress() {}

    // Into car 0 from its checkpoint, as a player walks up and taps the button.
    GameObject* getIntoFirstCar() {
        GameObject* car = gm->gameManager_Player_Cars.at(0).get();
        auto* checkpoint = car->GetComponentInChildren<VL_Car_Checkpoint>();
        EXPECT_TRUE(checkpoint);
        if (!checkpoint) return nullptr;
        gm->gameManager_Player->transform()->setPosition(checkpoint->transform()->position() +
                                                         Vector3{0, -0.4f, 0});
        frames(12);
        EXPECT_TRUE(hud->btn_sitOut->Click());
        EXPECT_TRUE(gm->isPlayerInCar);
        frames(30);  // the car camera settles behind it
        return car;
    }

    // The window pixel a world point lands on through the camera, or none off the screen.
    bool project(const Camera& cam, Vector3 world, int& x, int& y) const {
        const Vector3 s = cam.WorldToScreenPoint(world);
        x = int(s.x);
        y = window->height() - 1 - int(s.y);
        return s.z > 0 && x >= 0 && y >= 0 && x < window->width() && y < window->height();
    }

    // Where the window laid the widget out, in pixels from the top left.
    bool placed(const Widget* w, int& x0, int& y0, int& x1, int& y1) const {
        for (const ui::Placed& p : window->layoutNow())
            if (p.widget == w) {
                x0 = int(std::floor(p.rect.x0));
                x1 = int(std::ceil(p.rect.x1));
                y0 = window->height() - int(std::ceil(p.rect.y1));
                y1 = window->height() - int(std::floor(p.rect.y0));
                return true;
            }
        return false;
    }

    static int difference(Rgb a, Rgb b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }

    Gamemanager* gm = nullptr;
    UiManager_Game* hud = nullptr;
};

}  // namespace open_world_window
using open_world_window::OpenWorldWindow;

}  // namespace gearloft::testing
