#pragma once
// A pop-up's own close button: a made-on-demand pop-up goes away for good (Close), one the
// scene keeps to show again is only hidden (Hide).
#include "platform/core/object.h"

namespace gearloft {

class PopupCloser : public eng::Behaviour {
public:
    void Close();
    void Hide();
};

}  // namespace gearloft
