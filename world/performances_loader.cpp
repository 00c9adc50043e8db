/*
 * Turns the three upgrade levels stored for a car into extra motor torque and an engine pitch
 * factor, then puts them on whichever controller drives the car. Start settles the controller
 * before calling Apply, which picks its branch by it. Apply adds torque to the present figure, so
 * a caller that runs it again must reset that figure first.
 */
#include "world/performances_loader.h"

#include <string>

#include "platform/store/settings_store.h"
#include "platform/vehicles/vehicle_controller.h"
#include "world/smart_car_controller.h"
#include "world/vehicle_sounds.h"

namespace gearloft {
using namespace eng;
using L = PerformancesLoader;

REGISTER(PerformancesLoader)
    .FIELD(CarNumber)
    .FIELD(controller)
    .FIELD(EngineStage0)
    .FIELD(EngineStage1)
    .FIELD(EngineStage2)
    .FIELD(EngineStage3)
    .FIELD(TurboStage0)
    .FIELD(TurboStage1)
    .FIELD(TurboStage2)
    .FIELD(TurboStage3)
    .FIELD(BrakeStage0)
    .FIELD(BrakeStage1)
    .FIELD(BrakeStage2)
    .FIELD(BrakeStage3)
    .FIELD(ClutchStage0)
    .FIELD(ClutchStage1)
    .FIELD(ClutchStage2)
    .FIELD(ClutchStage3)
    .FIELD(N2oStage0)
    .FIELD(N2oStage1)
    .FIELD(N2oStage2)
    .FIELD(N2oStage3)
    .method("Apply", &L::Apply);

// With the default stages, engine 2, turbo 1 and brake 3 give 400 + 300 + 1600 = 2300 torque and a
// factor of 1.5. Only the engine level sets the factor.
L::Bonus L::bonusFor(int engine, int turbo, int brake) const {
    Bonus b;
    switch (engine) {
        case 3: b = {float(EngineStage3), 2}; break;
        case 2: b = {float(EngineStage2), 1.5f}; break;
        case 1: b = {float(EngineStage1), 1.2f}; break;
        default: break;
    }
    // Level 0 and levels above 3 fail the range checks below and add nothing.
    const int turboBonus[] = {0, TurboStage1, TurboStage2, TurboStage3};
    const int brakeBonus[] = {0, BrakeStage1, BrakeStage2, BrakeStage3};
    if (turbo >= 1 && turbo <= 3) b.torque += float(turboBonus[turbo]);
    // The drive has no brake torque of its own to raise: the brake levels add to the motor.
    if (brake >= 1 && brake <= 3) b.torque += float(brakeBonus[brake]);
    return b;
}

// Car 2 reads its engine level from "2_EngineLevelSelected_"; a level not yet stored counts as 0.
L::Bonus L::storedBonus() const {
    const std::string n = std::to_string(CarNumber);
    auto& p = Prefs();
    return bonusFor(p.GetInt(n + kEngineLevelKey, 0), p.GetInt(n + kTurboLevelKey, 0),
                    p.GetInt(n + kBrakeLevelKey, 0));
}

void L::Start() {
    if (!controller)
        if (auto* own = gameObject()->GetComponent<SmartCarController>()) controller = own;
    Apply();
}

void L::Apply() {
    const Bonus b = storedBonus();
    if (controller) {
        controller->maxMotorTorque += b.torque;
        if (b.multiplier != 0) controller->PerformanceMultiplier = b.multiplier;
        // Stops here so that a car with both kinds of controller gets the torque once.
        return;
    }
    if (auto* drive = gameObject()->GetComponent<VehicleController>())
        drive->maxEngineTorque += b.torque;
    if (b.multiplier != 0)
        if (auto* sounds = gameObject()->GetComponent<VehicleSounds>())
            sounds->PerformanceMultiplier = b.multiplier;
}

}  // namespace gearloft
