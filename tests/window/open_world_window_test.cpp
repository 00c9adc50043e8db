// The open world as the game ships it, drawn in the real window and checked by its pixels:
// what the cameras see is where they project it, and the HUD draws only what is shown.
#include <cmath>

#include "ads/hud_rewards.h"
#include "platform/core/assets.h"
#include "platform/core/random.h"
#include "platform/core/scene_file.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"
#include "platform/vehicles/waypoint_follower.h"
#include "shell/progress_keys.h"
#include "shell/sound.h"
#include "tests/window/open_world_window.h"
#include "view/countdown_timer.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/test_drive.h"
#include "world/traffic.h"

namespace gearloft::testing {
namespace {

using namespace eng;

class OpenWorldWindowTest : public OpenWorldWindow {};

bool red(Rgb p) { return p.r > 90 && p.r > 2 * p.g && p.r > 2 * p.b; }

TEST_F(OpenWorldWindowTest, ThePlayerCarsPaintIsWhereTheCarCameraProjectsIt) {
    GameObject* car = getIntoFirstCar();
    ASSERT_TRUE(car);
    Camera* cam = gm->car_cam.get();
    ASSERT_TRUE(cam && cam->isActiveAndEnabled()) << "the car camera films the drive";
    GameObject* body = car->transform()->Find("Body")->gameObject();
    // The body's back, which the tinted cabin glass does not cover.
    auto back = [&] { return body->transform()->position() - body->transform()->forward() * 1.9f; };
    int x = 0, y = 0;
    ASSERT_TRUE(project(*cam, back(), x, y));
    Image8 img = window->readPixels();
    EXPECT_TRUE(red(pixel(img, x, y))) << "the first car's red paint at " << x << ", " << y;

    // Driven off, the paint goes with the car.
    Input::holdAxis("Vertical", 1);
    frames(90);
    Input::releaseAxis("Vertical");
    ASSERT_TRUE(project(*cam, back(), x, y));
    img = window->readPixels();
    EXPECT_TRUE(red(pixel(img, x, y))) << "still under the car at " << x << ", " << y;

    // Without its body, that spot shows what lies behind.
    body->SetActive(false);
    frames();
    EXPECT_FALSE(red(pixel(window->readPixels(), x, y)));
}

TEST_F(OpenWorldWindowTest, TrafficIsDrawnWhereItIsProjected) {
    GameObject* car = getIntoFirstCar();
    ASSERT_TRUE(car);
    Camera* cam = gm->car_cam.get();
    // A traffic car with a bright paint (its strongest channel clear of the others), held on
    // the road 15 m ahead and 4 m to the right (off the middle, so a mirrored picture shows),
    // side on.
    auto saturated = [](Color c) {
        return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 0.3f;
    };
    GameObject* other = nullptr;
    MeshRenderer* paint = nullptr;
    for (auto& o : Engine::activeScene()->objects())
        for (auto* t : o->GetComponents<VL_Traffic_Cars>())
            for (auto& model : t->carsList)
                if (!other && model && model->activeInHierarchy())
                    if (auto* r = model->GetComponentInChildren<MeshRenderer>();
                        r && r->sharedMaterial() && saturated(r->sharedMaterial()->color())) {
                        other = o.get();
                        paint = r;
                    }
    ASSERT_TRUE(other) << "a brightly painted traffic car";
    auto* follower = other->GetComponent<WaypointFollower>();
    ASSERT_TRUE(follower);
    follower->Pause();
    Vector3 ahead = car->transform()->forward();
    ahead.y = 0;
    Vector3 at =
        car->transform()->position() + ahead.normalized() * 15 + car->transform()->right() * 4;
    at.y = other->transform()->position().y;
    other->transform()->setPosition(at);
    other->transform()->setRotation(Quaternion::LookRotation(car->transform()->right()));
    frames(5);

    int x = 0, y = 0;
    ASSERT_TRUE(project(*cam, paint->transform()->position(), x, y));
    const Rgb shown = pixel(window->readPixels(), x, y);
    other->SetActive(false);
    frames();
    const Rgb behind = pixel(window->readPixels(), x, y);
    EXPECT_GT(difference(shown, behind), 60) << "the traffic car covers what is behind it";

    // The pixel leans the way the paint does: its strongest channel is the paint's.
    const Color c = paint->sharedMaterial()->color();
    const float top = std::max({c.r, c.g, c.b});
    const int drawnTop = std::max({shown.r, shown.g, shown.b});
    EXPECT_EQ(drawnTop == shown.r, top == c.r) << shown.r << " " << shown.g << " " << shown.b;
    EXPECT_EQ(drawnTop == shown.g, top == c.g);
    EXPECT_EQ(drawnTop == shown.b, top == c.b);
}

TEST_F(OpenWorldWindowTest, TheCoinLabelDrawsInItsRectangleAndHiddenPanelsDrawNothing) {
    // Held still, so two frames of the same state are the same picture.
    Time::setTimeScale(0);
    Text* coins = hud->txt_coins.get();
    ASSERT_TRUE(coins);
    coins->text = "";
    frames(2);
    const Image8 blank = window->readPixels();
    coins->text = "88888";
    frames();
    const Image8 written = window->readPixels();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(placed(coins, x0, y0, x1, y1)) << "the label is laid out";
    int inside = 0, outside = 0;
    for (int y = 0; y < blank.height; ++y)
        for (int x = 0; x < blank.width; ++x)
            if (difference(pixel(blank, x, y), pixel(written, x, y)) > 30)
                ++(x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside);
    EXPECT_GT(inside, 150) << "the digits are drawn";
    EXPECT_EQ(outside, 0) << "and only inside the label's rectangle";

    // The pause panel, hidden, leaves every pixel as it was; shown, it covers its part.
    GameObject* pause = hud->pnl_pause.get();
    ASSERT_TRUE(pause && !pause->activeSelf());
    pause->SetActive(true);
    frames();
    const Image8 paused = window->readPixels();
    pause->SetActive(false);
    frames();
    const Image8 after = window->readPixels();
    int changed = 0;
    for (int y = 0; y < paused.height; ++y)
        for (int x = 0; x < paused.width; ++x)
            changed += pixel(paused, x, y).r != pixel(after, x, y).r;
    EXPECT_GT(changed, 1280 * 720 / 10) << "shown, the panel is drawn";
    EXPECT_EQ(after.rgba, written.rgba) << "hidden again, it draws nothing";
}

}  // namespace
}  // namespace gearloft::testing
