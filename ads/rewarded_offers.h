#pragma once
// An offer button that pays out only after a set number of earned rewarded ads. Its count
// is kept under the offer object's name, so progress survives restarts.
#include <string>

#include "platform/core/events.h"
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
    void RewardCheckunlockBike(eng::Callback<> reward);
    void RewardCheckunlockCar(eng::Callback<> reward);

private:
    void RefreshLabel();
};

}  // namespace gearloft
