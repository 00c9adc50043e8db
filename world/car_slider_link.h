#pragma once
// What the open world needs of the car slider on its HUD: whether the car being driven is one
// the slider brought. The slider implements it; the HUD's sliderHandler left empty means the
// scene has no slider, and no ride counts as brought.
#include "platform/core/object.h"

namespace gearloft {

class OpenWorldCarSlider : public eng::Behaviour {
public:
    // True while the player drives a car the slider brought; false while the car came from a
    // test-drive spot.
    bool isCallBack = false;
};

}  // namespace gearloft
