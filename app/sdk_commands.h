#pragma once
// Console commands that steer the outside-service stand-ins: ad fill and outcomes, consent
// answers, mobile-ads start-up, analytics dependencies, and expects on what they recorded.
#include <string>
#include <vector>

#include "app/console.h"

namespace gearloft {

struct SdkCommand {
    std::string name;
    Console::Command fn;
    std::string help;
};

// ads, consent, mobileads, analytics, attribution.
std::vector<SdkCommand> sdkCommands();
void registerSdkCommands(Console& console);

}  // namespace gearloft
