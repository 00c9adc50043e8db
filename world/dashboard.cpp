/*
 * Rewrites the speed label from the controller each frame, and does nothing while either reference
 * is unset.
 */
#include "world/dashboard.h"

#include <fmt/format.h>

#include "platform/core/reflection.h"

namespace gearloft {
using namespace eng;

void UIdashboard::Update() {
    if (!controller || !speed) return;
    speed->text = fmt::format("{} Km/h", controller->Speed);
}

REGISTER(UIdashboard).FIELD(controller).FIELD(speed);

}  // namespace gearloft
