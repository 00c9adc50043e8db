#pragma once
// A pop-up's own close button: the pop-up goes away with everything on it.
#include "platform/core/object.h"

namespace gearloft {

class PopupCloser : public eng::Behaviour {
public:
    void Close();
};

}  // namespace gearloft
