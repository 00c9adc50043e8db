// The paint shop of the open world's garage, drawn in the real window: a swatch tapped beside
// the car in the bay repaints that car where the garage camera projects it.
#include "ads/hud_rewards.h"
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
#include "tests/window/open_world_window.h"
#include "view/countdown_timer.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/player_car.h"
#include "world/test_drive.h"

namespace gearloft::testing {
namespace {

using namespace eng;

class GarageBayPaintWindowTest : public OpenWorldWindow {
protected:
    GameObject* find(GameObject* root, const std::string& path) {
        Transform* t = root->transform()->Find(path);
        EXPECT_TRUE(t) << path;
        return t ? t->gameObject() : nullptr;
    }
};

// In the shade of the bay light the flank is a dark blue.
bool blue(Rgb p) { return p.b > 60 && p.b > 2 * p.r && p.b > 2 * p.g; }

TEST_F(GarageBayPaintWindowTest, TheTappedSwatchPaintsTheCarInTheBay) {
    GameObject* car = getIntoFirstCar();
    ASSERT_TRUE(car && gm->isPlayerInCar);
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

// A run that starts with the car painted blue: the car camera finds blue on the car's back
// the moment the player drives it, though the garage has not been opened in this run.
class StoredPaintWindowTest : public GarageBayPaintWindowTest {
protected:
    void storedProgress() override {
        Prefs().SetFloat("0RedMat", 0.1f);
        Prefs().SetFloat("0GreenMat", 0.3f);
        Prefs().SetFloat("0BlueMat", 0.9f);
        Prefs().SetInt(Keys::RustTexture(0), 1);
    }
};

TEST_F(StoredPaintWindowTest, AStoredPaintIsOnTheCarInTheStreetInAFreshRun) {
    GameObject* car = getIntoFirstCar();
    ASSERT_TRUE(car && gm->isPlayerInCar);
    Camera* cam = gm->car_cam.get();
    ASSERT_TRUE(cam && cam->isActiveAndEnabled());
    Transform* body = car->transform()->Find("Body");
    // Above the plate, on the body's back.
    const Vector3 back = body->position() - body->forward() * 1.9f + body->up() * 0.2f;
    int x = 0, y = 0;
    ASSERT_TRUE(project(*cam, back, x, y));
    const Rgb shown = pixel(window->readPixels(), x, y);
    EXPECT_TRUE(blue(shown)) << "the back at " << x << ", " << y << " shows " << int(shown.r)
                             << "," << int(shown.g) << "," << int(shown.b);
}

}  // namespace
}  // namespace gearloft::testing
