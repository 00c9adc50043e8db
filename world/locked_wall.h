#pragma once
// A barrier closing an area until the player opens it with a rewarded ad; once opened it
// stays open, across reloads.
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace gearloft {

class LockedWallHandler : public eng::Behaviour {
public:
    int wallNumber = 0;
    std::string areaName;  // shown on the unlock panel
    std::vector<eng::Ref<eng::GameObject>> ary_particle;

    void OnEnable() override { Init(); }
    // Hides the wall when it has been opened before.
    void Init();
};

}  // namespace gearloft
