#pragma once
// The garage's one way to a rewarded ad: through the error shield, so a missing ad service or
// a failing ad only logs. The reward runs only when the ad service grants it.
#include "platform/core/events.h"

namespace gearloft::garage {

void Applovin_Show_Rewarded_Ad(eng::Callback<> reward);

}  // namespace gearloft::garage
