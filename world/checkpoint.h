#pragma once
// A generic trigger that runs its callback for whatever enters it.
#include "platform/core/events.h"
#include "platform/core/object.h"

namespace eng {
class Collider;
}

namespace gearloft {

class Checkpoint : public eng::Behaviour {
public:
    eng::Event<> CheckpointActivated;

    void OnTriggerEnter(eng::Collider* other) override;
};

}  // namespace gearloft
