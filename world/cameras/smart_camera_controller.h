#pragma once
// The car camera's rig: a pivot that follows the player's car and turns with it, each physics
// step (position eased at t = step x PositionLerpTime, orientation nlerped at t = step x
// RotationLerpTime). While the car backs up, or B is held, the orientation it turns to is the
// car's turned half round about the car's up axis, so the camera swings round and films where
// the car is going. The Camera hangs below it (with the shake between them), and a
// CameraClearance on the Camera keeps it in front of walls, pointed at the car followed.
#include "platform/core/object.h"
#include "view/cameras/camera_behaviour.h"
#include "world/smart_car_controller.h"

namespace gearloft {

// What the camera rigs read of a car: its speed in whole km/h and whether it backs up faster
// than 1 unit a second. From its SmartCarController when it has one; a car the vehicle package
// drives has none, and its body gives the same figures by the same rules.
struct CarMotion {
    float speedKmh = 0;
    bool reversed = false;
};
CarMotion carMotion(const eng::GameObject* car, const SmartCarController* controller);

class SmartCameraController : public CameraBehaviour {
public:
    static constexpr const char* kCarTag = "Player";

    eng::Ref<eng::GameObject> Car;  // the car followed; the object tagged "Player" when unset
    float PositionLerpTime = 0.8f;
    float RotationLerpTime = 0.8f;
    eng::Ref<SmartCarController> controller;  // Car's, when unset
    bool IsReversed = false;                  // the car backs up, or B is held

    // Follows `car` from now on (its SmartCarController too, if it has one) and cuts to it.
    void SetCar(eng::GameObject* car);
    // The rig looks back along the car (within about 25 degrees), as it does once it has swung
    // round for a car backing up; read by the console.
    bool facesBackwards() const;
    // The orientation the rig turns to for a car facing `car`.
    static eng::Quaternion goalRotation(eng::Quaternion car, bool reversed);

    void Update() override;
    void FixedUpdate() override;
    // On the car at once, turned as it wants to be, and its camera with it.
    void Snap() override;

private:
    void aimClearance();
    eng::Ref<eng::GameObject> aimed_;  // the car the camera's wall check looks at
};

}  // namespace gearloft
