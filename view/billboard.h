#pragma once
// Faces the same way as the main camera, so a flat sign always reads the right way round.
#include "platform/core/object.h"

namespace gearloft {

class BilboardRender : public eng::Behaviour {
public:
    // After every Update, so a camera moved this frame is already where it will draw from.
    void LateUpdate() override;
};

}  // namespace gearloft
