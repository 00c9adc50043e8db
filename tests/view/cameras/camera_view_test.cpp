// Gameplay cameras keep the player in view: a cut behind the car, behind it through a hard
// turn, and in front of a wall that stands between the camera's spot and the vehicle.
#include <algorithm>
#include <cmath>

#include "tests/vehicles/vehicle_fixture.h"
#include "view/cameras/camera_clearance.h"
#include "view/cameras/chase_camera.h"

namespace eng::testing {
namespace {
using gearloft::CameraClearance;
using gearloft::VehicleCamera;

class CameraViewTest : public VehicleTest {
protected:
    static float flatAngle(Vector3 a, Vector3 b) {
        a.y = b.y = 0;
        const float cos = Vector3::Dot(a.normalized(), b.normalized());
        return std::acos(std::clamp(cos, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // The camera sees the point: nothing solid between them.
    static bool sees(Vector3 from, Vector3 point, const Transform* owner) {
        for (const RaycastHit& h : Physics::RaycastAll(from, point - from, (point - from).magnitude()))
            if (!h.collider->transform()->IsChildOf(owner)) return false;
        return true;
    }
};

TEST_F(CameraViewTest, TheCarCameraCutsBehindItsCarAndFollows) {
    road();
    VehicleController* c = car();
    c->transform()->setRotation(Quaternion::Euler(0, 90, 0));  // facing +x
    auto* cam = object("CarCam", {50, 50, 50})->AddComponent<VehicleCamera>();
    cam->SetTarget(c);
    const Vector3 behind = c->transform()->position() + Vector3{-cam->distance, cam->height, 0};
    EXPECT_LT(Vector3::Distance(cam->transform()->position(), behind), 1e-3f);
    EXPECT_GT(cam->transform()->forward().x, 0.9f);

    c->AllowControl();
    hold("Vertical", 1);
    seconds(4);
    const Vector3 gap = c->transform()->position() - cam->transform()->position();
    EXPECT_GT(gap.x, cam->distance * 0.8f);  // still behind, a little further at speed
    EXPECT_LT(gap.x, cam->distance * 2.5f);
    EXPECT_NEAR(gap.z, 0, 0.5f);
    EXPECT_GT(Vector3::Dot(cam->transform()->forward(), gap.normalized()), 0.95f);
}

// Full lock and the handbrake at speed: the car slides round, and the camera stays behind it
// rather than out to its side.
TEST_F(CameraViewTest, TheCarCameraStaysBehindThroughAHardTurn) {
    road();
    VehicleController* c = car();
    auto* cam = object("CarCam", {})->AddComponent<VehicleCamera>();
    cam->SetTarget(c);
    c->AllowControl();
    hold("Vertical", 1);
    while (c->speed() < 70) steps(1);
    hold("Horizontal", 1);
    Input::pressButton("Handbrake");
    float worst = 0;
    for (int i = 0; i < 150; ++i) {
        steps(1);
        worst = std::max(worst, flatAngle(cam->transform()->forward(), c->transform()->forward()));
    }
    EXPECT_LT(worst, 35);
}

// A wall across the line between the car and the spot it wants, for the chase camera and for
// a camera riding as the helicopter's child: each stands in front of the wall, seeing the
// vehicle, and goes back to its spot once the wall is gone.
TEST_F(CameraViewTest, AWallBetweenCameraAndVehicleBringsTheCameraInFrontOfIt) {
    road();
    VehicleController* c = car("Car", {0, 1, 0});
    auto* chase = object("CarCam", {})->AddComponent<VehicleCamera>();
    chase->SetTarget(c);
    HelicopterController* h = helicopter({40, 0.01f, 0});
    GameObject* heliCam = object("HeliCam", {40, 5, -14}, h->transform());
    heliCam->AddComponent<CameraClearance>();
    seconds(0.5f);
    const Vector3 carSpot = chase->transform()->position();
    const Vector3 heliSpot = heliCam->transform()->position();

    BoxCollider* carWall = box("CarWall", {0, 2, -3.5f}, {10, 6, 0.4f});
    BoxCollider* heliWall = box("Tower", {40, 3, -7}, {10, 10, 0.4f});
    seconds(0.5f);
    struct Case {
        const char* name;
        Vector3 at, spot, eye;
        const Transform* owner;
        float wallZ;
    };
    for (const Case& k :
         {Case{"chase", chase->transform()->position(), carSpot,
               c->transform()->position() + Vector3::up(), c->transform(), -3.5f},
          Case{"helicopter", heliCam->transform()->position(), heliSpot,
               h->transform()->position() + Vector3::up(), h->transform(), -7}}) {
        SCOPED_TRACE(k.name);
        EXPECT_GT(k.at.z, k.wallZ + 0.2f) << "in front of the wall";
        EXPECT_TRUE(sees(k.at, k.eye, k.owner));
        EXPECT_LT(Vector3::Distance(k.at, k.spot), Vector3::Distance(k.eye, k.spot));
    }
    carWall->gameObject()->SetActive(false);
    heliWall->gameObject()->SetActive(false);
    seconds(1);
    EXPECT_LT(Vector3::Distance(chase->transform()->position(), carSpot), 0.1f);
    EXPECT_LT(Vector3::Distance(heliCam->transform()->position(), heliSpot), 0.1f);
}

}  // namespace
}  // namespace eng::testing
