#pragma once
// Scene-wired callbacks for when its object is shown and hidden.
#include "platform/core/events.h"
#include "platform/core/object.h"

namespace gearloft {

class EnableDisableEvents : public eng::Behaviour {
public:
    eng::Event<> EnableEvent;
    eng::Event<> DisableEvent;

    void OnEnable() override { EnableEvent.Invoke(); }
    void OnDisable() override { DisableEvent.Invoke(); }
};

}  // namespace gearloft
