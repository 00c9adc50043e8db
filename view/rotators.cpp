/*
 * Turns objects at a steady rate, scaling by the frame time so the speed does not depend on the
 * frame rate. One rotator can also hide its object after a delay.
 */
#include "view/rotators.h"

#include "platform/core/reflection.h"
#include "platform/core/time.h"

namespace gearloft {
using namespace eng;

void CinematicRotation_Kivex::OnEnable() {
    // Each activation with the flag set starts its own wait.
    if (isDisableAfterTime) StartCoroutine(HideAfterTime());
}

Routine CinematicRotation_Kivex::HideAfterTime() {
    co_await WaitSeconds{timeToDisable};
    gameObject()->SetActive(false);
}

void CinematicRotation_Kivex::Update() {
    transform()->Rotate(rotateVector * Time::deltaTime(), rotateSpace == spaceEnum::World);
}

void AxisRotator::Update() {
    const float dt = Time::deltaTime();
    // The rates are per second: an X of 90 over a 0.02 second frame turns by 1.8.
    transform()->Rotate({X * dt, Y * dt, Z * dt});
}

REGISTER_ENUM(CinematicRotation_Kivex::spaceEnum);

REGISTER(CinematicRotation_Kivex)
    .FIELD(isDisableAfterTime)
    .FIELD(timeToDisable)
    .FIELD(rotateVector)
    .FIELD(rotateSpace);

REGISTER(Toolkit_Rotate).FIELD(X).FIELD(Y).FIELD(Z);

REGISTER(Velmora_Rotate).FIELD(X).FIELD(Y).FIELD(Z);

}  // namespace gearloft
