#pragma once
// An offer button that pays out only after a set number of earned rewarded ads. Its count
// is kept under the offer object's name, so progress survives restarts.
#include <functional>
#include <string>

#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace gearloft {

class RewardedAdConfig : public eng::Behaviour {
public:
    std::string ItemName;  // the object's name, read at first run: the count's settings key
    int currentCount = 0;
    int TotalCount = 1;
    eng::Ref<eng::Text> counter;

    void Start() override;

    void RewardedCarRide();
    void rewardedunlockBike();
    void rewardedunlockCar();
    void RewardCheckunlockBike(std::function<void()> reward);
    void RewardCheckunlockCar(std::function<void()> reward);

private:
    void RefreshLabel();
};

}  // namespace gearloft
