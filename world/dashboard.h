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

}  // namespace gearloft
