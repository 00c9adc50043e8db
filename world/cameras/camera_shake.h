#pragma once
// The shake of the car camera, on the camera's pivot inside the SmartCameraController rig.
// Every RefreshAmount seconds it draws a new shake point within ShakeIntensity of where the
// scene put it; each frame it eases towards that point at t = frame time x SmoothAmount, and
// SmoothAmount is the car's speed / 1000, read once a second: standing still it does not move,
// the faster the car the faster it chases each point. A crash (CollisionAnimation) shakes it
// harder for a moment: radius Speed / 500 and rate Speed / 50 for Speed / 500 seconds.
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "view/cameras/collision_shake.h"

namespace gearloft {

class SmartCameraController;
class SmartCarController;

class CameraShake : public CollisionShake {
public:
    static constexpr float kNormalIntensity = 2;
    static constexpr float kSpeedReadSeconds = 1;
    static constexpr float kControllerWait = 0.2f;

    float SmoothAmount = 0;
    float ShakeIntensity = kNormalIntensity;
    float RefreshAmount = 0.2f;  // seconds between shake points
    eng::Vector3 InitialPosition;
    eng::Vector3 ShakePosition;
    eng::Ref<SmartCameraController> CameraController;  // the rig above it, when unset
    eng::Ref<SmartCarController> Controller;           // the rig's car's, when unset
    float Speed = 0;                                   // km/h

    void GetCarSpeed();
    void UpdateShakePosition();
    void CollisionAnimation() override;
    // Back on the scene's spot, as after a cut.
    void Snap() override;

    void Start() override;
    void OnEnable() override;
    void Update() override;

private:
    eng::Routine takeController();
    eng::Routine every(float first, float period, void (CameraShake::*step)());
    eng::Routine crash(float intensity, float smooth);
    void startTimers();
    bool started_ = false;
    eng::Coroutine speedTimer_, shakeTimer_;
};

}  // namespace gearloft
