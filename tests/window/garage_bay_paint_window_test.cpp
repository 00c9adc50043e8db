// The paint shop of the open world's garage, drawn in the real window: a swatch tapped beside
// the car in the bay repaints that car where the garage camera projects it.
#include "garage/car_customization.h"
#include "garage/change_color.h"
#include "garage/modification_manager.h"
#include "platform/core/assets.h"
#include "platform/core/random.h"
#include "platform/core/scene_file.h"
#include "platform/render/camera.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"
#include "shell/progress_keys.h"
#include "shell/sound.h"
#include "tests/window/window_fixture.h"
#include "view/countdown_timer.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/hud_link.h"
#include "world/player_car.h"
#include "world/test_drive.h"

namespace gearloft::testing {
namespace {

using namespace eng;

class GarageBayPaintWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        oldRoot_ = Assets::root();
        Assets::setRoot(Runtime::defaultContentDir());
        Resources::clear();
        Resources::registerFolder(Runtime::defaultContentDir() + "/resources");
        SceneManager::clearRegistry();
        registerSceneFolder(Runtime::defaultContentDir() + "/scenes");
        Prefs().DeleteAll();
        Prefs().SetInt(Keys::CurrentGun(0), 1);
        Prefs().SetInt(Keys::FirstEntry, 1);
        Random::InitState(7);
        SceneManager::LoadScene("Gameplay");
        frames(60);
        gm = Gamemanager::instance.get();
        hud = UiManager_Game::instance.get();
        ASSERT_TRUE(gm && hud) << "the open world is up";
    }
    void TearDown() override {
        Timer_Kivex::showStuntFailPanel.RemoveAllListeners();
        GameplayHudLink::OnDummyPanelRewarded2x.RemoveAllListeners();
        GameplayHudLink::hideDummyCarPanel.RemoveAllListeners();
        VL_SoundManager::vfxClick.RemoveAllListeners();
        WindowTest::TearDown();
        if (!oldRoot_.empty()) Assets::setRoot(oldRoot_);
        Prefs().DeleteAll();
        Random::reset();
    }

    bool project(const Camera& cam, Vector3 world, int& x, int& y) const {
        const Vector3 s = cam.WorldToScreenPoint(world);
        x = int(s.x);
        y = window->height() - 1 - int(s.y);
        return s.z > 0 && x >= 0 && y >= 0 && x < window->width() && y < window->height();
    }
    GameObject* find(GameObject* root, const std::string& path) {
        Transform* t = root->transform()->Find(path);
        EXPECT_TRUE(t) << path;
        return t ? t->gameObject() : nullptr;
    }

    Gamemanager* gm = nullptr;
    UiManager_Game* hud = nullptr;
    std::string oldRoot_;
};

// In the shade of the bay light the flank is a dark blue.
bool blue(Rgb p) { return p.b > 60 && p.b > 2 * p.r && p.b > 2 * p.g; }

TEST_F(GarageBayPaintWindowTest, TheTappedSwatchPaintsTheCarInTheBay) {
    GameObject* car = gm->gameManager_Player_Cars.at(0).get();
    auto* checkpoint = car->GetComponentInChildren<VL_Car_Checkpoint>();
    ASSERT_TRUE(checkpoint);
    gm->gameManager_Player->transform()->setPosition(checkpoint->transform()->position() +
                                                     Vector3{0, -0.4f, 0});
    frames(12);
    ASSERT_TRUE(hud->btn_sitOut->Click());
    frames(30);
    auto* garage = dynamic_cast<VL_Car_Customization*>(gm->gameManger_Customization.get());
    ASSERT_TRUE(garage);
    garage->Car_Customization_Start();
    frames(30);
    GameObject* ui = garage->Car_Customization_UI.get();
    ASSERT_TRUE(ui && ui->activeInHierarchy()) << "the garage menu beside the car";
    Camera* cam = garage->Car_Customization_Cam->GetComponent<Camera>();
    ASSERT_TRUE(cam && cam->isActiveAndEnabled());

    // The middle of the body's flank that faces the camera: below the cabin glass, between
    // the wheels.
    Transform* body = car->transform()->Find("Body");
    const Vector3 toCam = cam->transform()->position() - body->position();
    const Vector3 side = Vector3::Dot(body->right(), toCam) > 0 ? body->right() : body->right() * -1.f;
    const Vector3 flank = body->position() + side * 0.9f;
    int x = 0, y = 0;
    ASSERT_TRUE(project(*cam, flank, x, y));
    EXPECT_FALSE(blue(pixel(window->readPixels(), x, y))) << "not blue before the tap";

    ASSERT_TRUE(find(ui, "Menu/Paint")->GetComponent<Button>()->Click());
    ASSERT_TRUE(find(ui, "PaintShop/BodyTab")->GetComponent<Button>()->Click());
    ASSERT_TRUE(find(ui, "PaintShop/Details/Wash")->GetComponent<Button>()->Click());
    ASSERT_TRUE(find(ui, "PaintShop/Picker/Blue")->GetComponent<Button>()->Click());
    frames(10);
    const Rgb shown = pixel(window->readPixels(), x, y);
    EXPECT_TRUE(blue(shown)) << "the flank at " << x << ", " << y << " shows " << int(shown.r)
                             << "," << int(shown.g) << "," << int(shown.b);
}

}  // namespace
}  // namespace gearloft::testing
