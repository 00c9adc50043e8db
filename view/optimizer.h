#pragma once
// Device set-up on the first frame: the screen stays on, 60 frames a second, and a quality
// level the device's memory can carry.
#include "platform/core/object.h"

namespace gearloft {

class Optimizer : public eng::Behaviour {
public:
    static constexpr int kTargetFrameRate = 60;

    // By memory in MB: over 3500 → 3, over 2500 → 2, over 1500 → 1, else 0.
    static int QualityLevelForMemory(int memoryMB);

    void Start() override;
};

}  // namespace gearloft
