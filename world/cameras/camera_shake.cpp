#include "world/cameras/camera_shake.h"

#include "platform/core/random.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "world/cameras/smart_camera_controller.h"

namespace gearloft {
using namespace eng;

void CameraShake::GetCarSpeed() {
    // A car the vehicle package drives has no SmartCarController: the rig's car's body then.
    if (Controller)
        Speed = Controller->Speed;
    else if (CameraController && CameraController->Car)
        Speed = carMotion(CameraController->Car.get(), nullptr).speedKmh;
    SmoothAmount = Speed / 1000;
}

void CameraShake::UpdateShakePosition() {
    ShakePosition = InitialPosition + Random::insideUnitSphere() * ShakeIntensity;
}

void CameraShake::CollisionAnimation() {
    // A hidden camera (the garage's turn) has nothing to shake.
    if (!gameObject()->activeInHierarchy()) return;
    StartCoroutine(crash(Speed / 500, Speed / 50));
}

Routine CameraShake::crash(float intensity, float smooth) {
    ShakeIntensity = intensity;
    SmoothAmount = smooth;
    // Each crash restores the normal shake when its own time is up, even if a later crash's
    // is still running.
    co_await WaitSeconds{intensity};
    SmoothAmount = Speed / 1000;
    ShakeIntensity = kNormalIntensity;
}

void CameraShake::Snap() {
    if (started_) transform()->setLocalPosition(InitialPosition);
}

Routine CameraShake::takeController() {
    co_await WaitSeconds{kControllerWait};
    if (CameraController && CameraController->Car)
        Controller = CameraController->Car->GetComponent<SmartCarController>();
}

Routine CameraShake::every(float first, float period, void (CameraShake::*step)()) {
    // Due times are kept on the clock, so the period does not creep by a frame each time.
    double due = Time::gameClock() + first;
    co_await WaitSeconds{first};
    for (;;) {
        (this->*step)();
        due += period;
        co_await WaitSeconds{float(due - Time::gameClock())};
    }
}

void CameraShake::startTimers() {
    if (!speedTimer_.running())
        speedTimer_ =
            StartCoroutine(every(kSpeedReadSeconds, kSpeedReadSeconds, &CameraShake::GetCarSpeed));
    if (!shakeTimer_.running())
        shakeTimer_ =
            StartCoroutine(every(RefreshAmount, RefreshAmount, &CameraShake::UpdateShakePosition));
}

void CameraShake::Start() {
    InitialPosition = transform()->localPosition();
    // Until the first point is drawn, a crash eases towards where it stands.
    ShakePosition = InitialPosition;
    if (!CameraController)
        CameraController = gameObject()->GetComponentInParent<SmartCameraController>();
    if (!Controller && CameraController) StartCoroutine(takeController());
    started_ = true;
    startTimers();
}

// Hidden, its timers stopped with the object; shown again, they start over.
void CameraShake::OnEnable() {
    if (started_) startTimers();
}

void CameraShake::Update() {
    Transform* t = transform();
    t->setLocalPosition(
        Vector3::Lerp(t->localPosition(), ShakePosition, Time::deltaTime() * SmoothAmount));
}

REGISTER(CameraShake)
    .base<CollisionShake>()
    .FIELD(SmoothAmount)
    .FIELD(ShakeIntensity)
    .FIELD(RefreshAmount)
    .FIELD(InitialPosition)
    .FIELD(ShakePosition)
    .FIELD(CameraController)
    .FIELD(Controller)
    .FIELD(Speed)
    .method("GetCarSpeed", &CameraShake::GetCarSpeed)
    .method("UpdateShakePosition", &CameraShake::UpdateShakePosition);

}  // namespace gearloft
