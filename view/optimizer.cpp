/*
 * Applies the sleep, frame rate and quality settings once, at Start.
 */
#include "view/optimizer.h"

#include "platform/core/reflection.h"
#include "platform/services/display.h"
#include "platform/services/services.h"

namespace gearloft {
using namespace eng;

int Optimizer::QualityLevelForMemory(int memoryMB) {
    // Tested from the highest down with strict bounds, so 3000 MB gives 2 but exactly 2500 gives
    // 1.
    if (memoryMB > 3500) return 3;
    if (memoryMB > 2500) return 2;
    if (memoryMB > 1500) return 1;
    return 0;
}

void Optimizer::Start() {
    Screen::setSleepTimeout(SleepTimeout::NeverSleep);
    Application::setTargetFrameRate(kTargetFrameRate);
    QualitySettings::SetQualityLevel(QualityLevelForMemory(SystemInfo::systemMemorySize()), true);
}

REGISTER(Optimizer);

}  // namespace gearloft
