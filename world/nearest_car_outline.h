#pragma once
// Outlines the car the player on foot could get into that stands nearest to them, within
// `radius` metres; no car while they drive, ride or fly. A car counts when it is one of the
// manager's player cars, shown, and owned or granted a ride (the cars its get-in zone lets the
// player board). The outline is the car's own Kivex_Outline, switched on and off; a car
// without one is given one with this component's look the first time it is nearest.
#include "platform/core/object.h"
#include "view/outline/kivex_outline.h"

namespace gearloft {

class NearestCarOutline : public eng::Behaviour {
public:
    float radius = 6;
    Kivex_Outline::Mode outlineMode = Kivex_Outline::Mode::OutlineAll;
    eng::Color outlineColor{1, 0.85f, 0.2f, 1};
    float outlineWidth = 3;
    eng::Ref<eng::GameObject> outlinedCar;  // the car outlined now, if any

    // After the frame's updates, so getting in or out this frame already counts.
    void LateUpdate() override;
    void OnDisable() override;

private:
    eng::GameObject* nearestCar() const;
    void outline(eng::GameObject* car);
};

}  // namespace gearloft
