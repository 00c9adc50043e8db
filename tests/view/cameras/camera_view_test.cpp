// Gameplay cameras keep the player in view: a cut behind the car, following it, and in front
// of a wall that stands between the camera's spot and the vehicle.
#include <algorithm>
#include <cmath>

#include "platform/render/camera.h"
#include "tests/vehicles/vehicle_fixture.h"
#include "view/cameras/camera_clearance.h"
#include "world/cameras/camera_shake.h"
#include "world/cameras/smart_camera_controller.h"

namespace eng::testing {
namespace {
using gearloft::CameraClearance;
using gearloft::CameraShake;
using gearloft::SmartCameraController;

class CameraViewTest : public VehicleTest {
protected:
    // The car camera as the open world builds it: the rig, a shaken pivot 6 m behind and 2 m
    // above, and the camera on it keeping clear of walls; pointed at `car` with a cut.
    static Transform* carCamera(VehicleController* car) {
        GameObject* rig = object("CarCam", {50, 50, 50});
        GameObject* shake = object("Shake", {}, rig->transform());
        shake->transform()->setLocalPosition({0, 2, -6});
        shake->AddComponent<CameraShake>();
        GameObject* cam = object("Cam", {}, shake->transform());
        cam->transform()->setLocalPosition({});
        cam->AddComponent<Camera>();
        cam->AddComponent<CameraClearance>();
        auto* r = rig->AddComponent<SmartCameraController>();
        r->PositionLerpTime = 8;
        r->RotationLerpTime = 4;
        r->SetCar(car->gameObject());
        return cam->transform();
    }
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
    Transform* cam = carCamera(c);
    const Vector3 behind = c->transform()->position() + Vector3{-6, 2, 0};
    EXPECT_LT(Vector3::Distance(cam->position(), behind), 1e-3f);
    EXPECT_GT(cam->forward().x, 0.9f);

    c->AllowControl();
    hold("Vertical", 1);
    seconds(4);
    const Vector3 gap = c->transform()->position() - cam->position();
    EXPECT_GT(gap.x, 6 * 0.8f);  // still behind, a little further at speed
    EXPECT_LT(gap.x, 6 * 2.5f);
    EXPECT_NEAR(gap.z, 0, 0.5f);
    EXPECT_GT(cam->forward().x, 0.95f);
}

// A wall across the line between the car and the spot it wants, for the chase camera and for
// a camera riding as the helicopter's child: each stands in front of the wall, seeing the
// vehicle, and goes back to its spot once the wall is gone.
TEST_F(CameraViewTest, AWallBetweenCameraAndVehicleBringsTheCameraInFrontOfIt) {
    road();
    VehicleController* c = car("Car", {0, 1, 0});
    Transform* chase = carCamera(c);
    HelicopterController* h = helicopter({40, 0.01f, 0});
    GameObject* heliCam = object("HeliCam", {40, 5, -14}, h->transform());
    heliCam->AddComponent<CameraClearance>();
    seconds(0.5f);
    const Vector3 carSpot = chase->position();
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
         {Case{"car", chase->position(), carSpot,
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
    EXPECT_LT(Vector3::Distance(chase->position(), carSpot), 0.1f);
    EXPECT_LT(Vector3::Distance(heliCam->transform()->position(), heliSpot), 0.1f);
}

}  // namespace
}  // namespace eng::testing
