// The vehicle components as scene files write them.
#include "platform/core/scene_file.h"
#include "platform/vehicles/navigation_overlay.h"
#include "platform/vehicles/touch_controls.h"
#include "platform/vehicles/waypoint_follower.h"
#include "tests/vehicles/vehicle_fixture.h"
#include "view/cameras/chase_camera.h"
#include "world/cameras/smart_camera_controller.h"

namespace eng::testing {
namespace {
using gearloft::BikeCamera;
using gearloft::SmartCameraController;

class VehicleSceneTest : public VehicleTest {
protected:
    // Builds the objects in the active scene and finishes them before returning. The roots come
    // back in the order of the file, which the tests rely on when they index them. Malformed data
    // leaves here as a LoadError.
    std::vector<GameObject*> load(const std::string& text) {
        auto roots =
            loadObjects(nlohmann::json::parse(text), *Engine::activeScene(), "Test.scene.json");
        Engine::finishBuilding(roots);
        return roots;
    }
};

// The indices below follow the order of the top-level objects: 0 is the car, 1 its camera, 2 the
// bike, and so on to 7 for the touch controls. Inserting an object in the middle of the text
// shifts every index after it.
TEST_F(VehicleSceneTest, EveryComponentAndFieldComesFromTheFile) {
    auto roots = load(R"({"objects": [
      {"name": "Car", "position": [0, 1, 0], "components": [
          {"type": "RigidBody", "mass": 1350},
          {"type": "VehicleController", "maxSpeed": 150, "downForce": 30, "driveWheels": "Rear",
           "frontCamber": 2, "nitrousFitted": true, "engineRunning": false,
           "frontLeft": {"collider": {"ref": "Car/FL"}, "model": {"ref": "Car/FL/Rim"}}} ],
        "children": [ {"name": "FL", "components": [ {"type": "WheelCollider"} ],
                       "children": [ {"name": "Rim"} ]} ]},
      {"name": "CarCam", "components": [ {"type": "SmartCameraController", "PositionLerpTime": 7,
                                          "Car": {"ref": "Car"}} ]},
      {"name": "Bike", "components": [ {"type": "RigidBody"},
          {"type": "BikeController", "wheelieAngle": 25, "bikeCamera": {"ref": "Bike/Cam"}} ],
        "children": [ {"name": "Cam", "components": [ {"type": "BikeCamera", "bike": {"ref": "Bike"}} ]} ]},
      {"name": "Heli", "components": [ {"type": "RigidBody"},
          {"type": "HelicopterController", "maxTilt": 15, "isOnGround": false} ]},
      {"name": "Loop", "components": [ {"type": "WaypointPath", "points": [[0,0,0],[0,0,9]]} ]},
      {"name": "Traffic", "components": [ {"type": "WaypointFollower", "speed": 8,
                                           "path": {"ref": "Loop"}} ]},
      {"name": "Nav", "components": [ {"type": "NavigationOverlay", "markerHeight": 3,
                                       "target": {"ref": "Car"}, "shown": false} ]},
      {"name": "Touch", "components": [ {"type": "TouchControls",
                                         "throttle": {"min": [0.9, 0], "max": [1, 0.2]}} ]} ]})");
    auto* car = roots[0]->GetComponent<VehicleController>();
    EXPECT_EQ(car->maxSpeed, 150);
    EXPECT_EQ(car->driveWheels, DriveWheels::Rear);
    EXPECT_EQ(car->frontCamber(), 2);
    EXPECT_TRUE(car->nitrousFitted());
    EXPECT_FALSE(car->engineRunning());
    // A reference is a slash-separated path from a root, and the field's type decides what it
    // yields: "Car/FL" gives the WheelCollider on that object, "Car/FL/Rim" a transform, and the
    // camera's "Car" the object itself.
    EXPECT_EQ(car->wheelCollider(WheelSlot::FrontLeft),
              roots[0]->transform()->Find("FL")->gameObject()->GetComponent<WheelCollider>());
    EXPECT_EQ(car->wheel(WheelSlot::FrontLeft).model.get(), roots[0]->transform()->Find("FL/Rim"));
    EXPECT_EQ(roots[1]->GetComponent<SmartCameraController>()->Car.get(), roots[0]);
    EXPECT_EQ(roots[1]->GetComponent<SmartCameraController>()->PositionLerpTime, 7);
    auto* bike = roots[2]->GetComponent<BikeController>();
    EXPECT_EQ(bike->wheelieAngle, 25);
    EXPECT_EQ(bike->bikeCamera.get(), roots[2]->GetComponentInChildren<BikeCamera>()->gameObject());
    EXPECT_EQ(roots[3]->GetComponent<HelicopterController>()->maxTilt, 15);
    EXPECT_EQ(roots[4]->GetComponent<WaypointPath>()->count(), 2);
    EXPECT_EQ(roots[5]->GetComponent<WaypointFollower>()->speed, 8);
    EXPECT_FALSE(roots[6]->GetComponent<NavigationOverlay>()->shown());
    EXPECT_EQ(roots[7]->GetComponent<TouchControls>()->throttle.min.x, 0.9f);

    // the console's text forms
    const TypeInfo* t = car->type();
    // Setting the field from text has the same effect as giving control in code: the car becomes
    // the active vehicle.
    EXPECT_TRUE(t->field("canControl")->fromText(car, "true"));
    EXPECT_EQ(VehicleController::activeVehicle.get(), car);
    EXPECT_EQ(t->field("steerInput")->toText(car), "0");
    // A read-only field refuses text by returning false, whereas the same attempt in a scene file
    // raises a LoadError, as the next test shows.
    EXPECT_FALSE(t->field("speed")->fromText(car, "10"));
    // The value goes in through a method called by name and is read back through the field, so
    // both must reach the same state. The text is the short "0.15", without the float's rounding
    // digits.
    t->method("SetFrontSuspension")->call(car, Arg{0.15f});
    EXPECT_EQ(t->field("frontSuspension")->toText(car), "0.15");
}

// Each case pairs one faulty component with text its error must contain. The last and the wheel
// case ask only for the type and field name, leaving the rest of the wording free to change.
TEST_F(VehicleSceneTest, BadVehicleDataNamesTheField) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"type": "VehicleController", "driveWheels": "Sideways"})",
         "VehicleController.driveWheels: unknown enum value \"Sideways\""},
        {R"({"type": "VehicleController", "speed": 5})", "VehicleController.speed: read-only"},
        {R"({"type": "VehicleController", "frontLeft": {"collider": 3}})",
         "VehicleController.frontLeft"},
        {R"({"type": "WaypointPath", "points": [[0, 0]]})", "WaypointPath.points"},
    };
    for (auto& [component, message] : cases) {
        SCOPED_TRACE(component);
        // This starting value stays if no error is thrown, so a faulty component that loads
        // without complaint fails the search below and prints "loaded" as the reason.
        std::string got = "loaded";
        try {
            load(R"({"objects": [ {"name": "X", "components": [ )" + component + "]}]}");
        } catch (const LoadError& e) {
            got = e.what();
        }
        EXPECT_NE(got.find(message), std::string::npos) << got;
    }
}

}  // namespace
}  // namespace eng::testing
