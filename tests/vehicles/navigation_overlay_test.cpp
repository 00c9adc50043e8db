#include "platform/vehicles/navigation_overlay.h"

#include "platform/render/camera.h"
#include "platform/services/display.h"
#include "platform/ui/widgets.h"
#include "tests/vehicles/vehicle_fixture.h"

namespace eng::testing {
namespace {

// A 60-degree camera at the origin looking down +z on a 1280 x 720 screen: at 10 m it sees
// 5.77 m either side of the centre upwards and 10.26 m across.
class OverlayTest : public VehicleTest {
protected:
    NavigationOverlay* nav = nullptr;
    Camera* cam = nullptr;
    GameObject* player = nullptr;

    void SetUp() override {
        VehicleTest::SetUp();
        Screen::resetForTests();
        cam = object("Cam", {})->AddComponent<Camera>();
        player = object("Player", {0, -2, 10});  // its marker 2 m up: the screen's centre
        GameObject* hud = object("Navigation", {});
        nav = hud->AddComponent<NavigationOverlay>();
        nav->canvas = hud->AddComponent<Canvas>();
    }
    void put(Vector3 p) {
        player->transform()->setPosition(p);
        frame();
    }
};

TEST_F(OverlayTest, MarkerSitsWhereTheCameraSeesTheObject) {
    nav->Follow(player, cam);
    EXPECT_TRUE(nav->markerOnScreen());  // at once, before the next update
    EXPECT_NEAR(nav->markerScreenPoint().x, 640, 0.01f);
    EXPECT_NEAR(nav->markerScreenPoint().y, 360, 0.01f);
    EXPECT_NEAR(nav->markerDistance(), 10, 1e-4f);
    put({5, -2, 10});
    EXPECT_NEAR(nav->markerScreenPoint().x, 640 + 640 * 5 / 10.264f, 0.5f);
    EXPECT_NEAR(nav->markerScreenPoint().y, 360, 0.01f);
    put({0, 1, 10});  // 3 m above the centre line
    EXPECT_NEAR(nav->markerScreenPoint().y, 360 + 360 * 3 / 5.7735f, 0.5f);
    EXPECT_TRUE(nav->markerVisible());
}

TEST_F(OverlayTest, OffScreenMarkerIsPinnedToTheEdgeTowardsTheObject) {
    nav->Follow(player, cam);
    struct Case {
        Vector3 at;
        Vector2 pinned;
    };
    for (Case k : {Case{{100, -2, 10}, {1280 - 32, 360}}, Case{{-100, -2, 10}, {32, 360}},
                   Case{{0, 200, 10}, {640, 720 - 32}},
                   Case{{20, -2, -10}, {1280 - 32, 360}}}) {  // behind, to the right
        SCOPED_TRACE(::testing::PrintToString(k.at.x) + " " + ::testing::PrintToString(k.at.z));
        put(k.at);
        EXPECT_FALSE(nav->markerOnScreen());
        EXPECT_NEAR(nav->markerScreenPoint().x, k.pinned.x, 0.5f);
        EXPECT_NEAR(nav->markerScreenPoint().y, k.pinned.y, 0.5f);
    }
}

TEST_F(OverlayTest, HiddenDisabledOrWithoutItsObjectShowsNoMarker) {
    EXPECT_FALSE(nav->markerVisible());  // nothing followed yet
    nav->Follow(player, cam);
    nav->Hide();
    EXPECT_FALSE(nav->markerVisible());
    nav->Show();
    nav->DisableCanvas();
    EXPECT_FALSE(nav->markerVisible());
    EXPECT_FALSE(nav->canvas->enabled());
    nav->EnableCanvas();
    EXPECT_TRUE(nav->canvas->enabled());
    EXPECT_TRUE(nav->markerVisible());
    player->SetActive(false);
    EXPECT_FALSE(nav->markerVisible());
    player->SetActive(true);
    Engine::destroyImmediate(player);
    frame();
    EXPECT_FALSE(nav->markerVisible());
}

}  // namespace
}  // namespace eng::testing
