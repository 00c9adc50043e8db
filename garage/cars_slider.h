#pragma once
// The car slider of the open world: it lets the player bring one of the cars along with a
// rewarded ad. Its buttons and rewards come with the garage; the open world reads and clears
// whether the car being driven was brought by it.
#include "platform/core/object.h"

namespace gearloft {

class CarsSliderHandler : public eng::Behaviour {
public:
    // True while the player drives a car the slider brought; false while the car came from a
    // test-drive spot.
    bool isCallBack = false;
};

}  // namespace gearloft
