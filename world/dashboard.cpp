/*
 * Refreshes two driving readouts every frame: a car's speed as text, and a nitrous gauge that
 * follows whichever car the game manager holds as current.
 */
#include "world/dashboard.h"

#include <fmt/format.h>

#include "platform/core/reflection.h"
#include "platform/vehicles/vehicle_controller.h"
#include "world/gameplay_manager.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;

void UIdashboard::Update() {
    if (!controller || !speed) return;
    speed->text = fmt::format("{} Km/h", controller->Speed);
}

REGISTER(UIdashboard).FIELD(controller).FIELD(speed);

void NitrousGauge::LateUpdate() {
    auto gm = Gamemanager::instance;
    VehicleController* car = gm ? gm->currentV3Controller.get() : nullptr;
    const bool fitted = car && car->nitrousFitted();
    // No manager or no current car counts as not fitted, so the gauge hides.
    world::show(gauge, fitted);
    if (fitted && bar) bar->SetValueWithoutNotify(car->nitrousLeft());
}

REGISTER(NitrousGauge).FIELD(gauge).FIELD(bar);

}  // namespace gearloft
