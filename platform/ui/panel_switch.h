#pragma once
// A panel that buttons open and close: the scene's way to show or hide an object from an
// event, where no controller of the screen does it.
#include "platform/core/object.h"

namespace eng {

class PanelSwitch : public Behaviour {
public:
    void Show();
    void Hide();
};

}  // namespace eng
