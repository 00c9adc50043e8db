#pragma once
// Phones drive with the on-screen controls: switches the vehicle controller to them at start.
#include "platform/core/object.h"

namespace gearloft {

class CheckDriveControls : public eng::Behaviour {
public:
    static constexpr const char* kErrorPrefix = "Error in CheckDriveControls: ";

    // On Android and iPhone only; anything it throws goes to the log after kErrorPrefix.
    void Start() override;
};

}  // namespace gearloft
