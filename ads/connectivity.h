#pragma once
// The periodic internet check, and the no-internet pop-up's Retry wiring.
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/widgets.h"

namespace gearloft {

class InternetChecker_Kivex : public eng::Behaviour {
public:
    eng::Ref<eng::GameObject> popup;
    void Start() override;
    eng::Routine Check();
};

// Kept for scenes that carry it; it has no fields or behaviour.
class InternetChecker : public eng::Behaviour {};

class NoInternetManager : public eng::Behaviour {
public:
    eng::Ref<eng::Button> btn_retry;
    void Awake() override;
};

}  // namespace gearloft
