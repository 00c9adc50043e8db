#pragma once
// The recover key: a car or bike the player has put on its roof or wedged somewhere goes back
// on its wheels at its last safe spot, through the world's SafeSpotReturn beside it.
#include "platform/core/object.h"

namespace gearloft {

class RecoverKey : public eng::Behaviour {
public:
    void Update() override;
};

}  // namespace gearloft
