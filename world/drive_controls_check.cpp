/*
 * On a mobile platform, switches the vehicle controller to touch input once at start; other
 * platforms return before the setting is touched. A standard exception from the switch is logged
 * and does not leave Start.
 */
#include "world/drive_controls_check.h"

#include <exception>
#include <string>

#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/services/services.h"
#include "platform/vehicles/vehicle_controller.h"

namespace gearloft {
using namespace eng;

void CheckDriveControls::Start() {
    if (!Application::isMobilePlatform()) return;
    try {
        VehicleController::setControllerType(ControllerType::Touch);
    } catch (const std::exception& e) {
        Debug::Log(std::string(kErrorPrefix) + e.what());
    }
}

REGISTER(CheckDriveControls);

}  // namespace gearloft
