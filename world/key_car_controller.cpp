/*
 * Adds tuning to the base step and turn, then applies them straight to the transform while keys
 * are held.
 */
#include "world/key_car_controller.h"

#include "platform/core/reflection.h"
#include "platform/input/input.h"

namespace gearloft {
using namespace eng;

void CarController::Update() {
    const float step = TuningSpeed + CarMaxSpeed;
    const float turn = TuningBrake + CarBrakeTorque;
    // Each key is tested on its own: W with S cancels out, and W with A moves before it turns.
    if (Input::GetKey(KeyCode::W)) transform()->Translate({0, 0, -step});
    if (Input::GetKey(KeyCode::S)) transform()->Translate({0, 0, step});
    if (Input::GetKey(KeyCode::A)) transform()->Rotate({0, -turn, 0});
    if (Input::GetKey(KeyCode::D)) transform()->Rotate({0, turn, 0});
}

REGISTER(CarController)
    .FIELD(CarMaxSpeed)
    .FIELD(CarTorque)
    .FIELD(CarBrakeTorque)
    .FIELD(TuningSpeed)
    .FIELD(TuningTorque)
    .FIELD(TuningBrake);

}  // namespace gearloft
