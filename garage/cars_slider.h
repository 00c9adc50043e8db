#pragma once
// The car slider of the open world: one button per player car. After a rewarded ad the chosen
// car comes to stand beside the player, either parked for boarding or with the player already
// at the wheel. The open world reads and clears whether the car being driven was brought by it.
#include <vector>

#include "platform/core/object.h"
#include "platform/ui/widgets.h"
#include "world/car_slider_link.h"

namespace gearloft {

class VL_DummyCar_Handler;

class CarsSliderHandler : public OpenWorldCarSlider {
public:
    int index = 0;  // not read
    // One per car of the gameplay manager's list, in its order; each calls OnSelectCar or
    // OnRewardedCar with its car's index.
    std::vector<eng::Ref<eng::Button>> ary_buttons;
    eng::Ref<VL_DummyCar_Handler> VL_DummyCar;  // the test-drive spot the slider belongs to
    int myCarNum = 0;  // not read

    // Beside the on-foot player, where a brought car is put.
    static constexpr eng::Vector3 kBesidePlayer{3.5f, 2, 0};

    // A rewarded ad, then car num parked beside the player for boarding.
    void OnSelectCar(int num);
    // A rewarded ad, then the player at the wheel of car index beside where they stood.
    void OnRewardedCar(int index);

private:
    void ParkCar(int num);
    void DriveCar(int index);
};

}  // namespace gearloft
