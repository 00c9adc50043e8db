#pragma once
// Hides its object a second after it is shown: hints, toasts, one-off effects.
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace gearloft {

class Disabler : public eng::Behaviour {
public:
    static constexpr float kShownSeconds = 1;

    void OnEnable() override;

private:
    eng::Routine HideLater();
};

}  // namespace gearloft
