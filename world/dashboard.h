#pragma once
// The speed of a SmartCarController on a label, "42 Km/h".
#include "platform/core/object.h"
#include "platform/ui/widgets.h"
#include "world/smart_car_controller.h"

namespace gearloft {

class UIdashboard : public eng::Behaviour {
public:
    eng::Ref<SmartCarController> controller;
    eng::Ref<eng::Text> speed;

    void Update() override;
};

// The nitrous bottle of the car being driven, shown only when that car has nitrous fitted.
class NitrousGauge : public eng::Behaviour {
public:
    eng::Ref<eng::GameObject> gauge;
    eng::Ref<eng::Slider> bar;  // 0 to 1: what is left in the bottle

    void LateUpdate() override;
};

}  // namespace gearloft
