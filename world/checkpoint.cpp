/*
 * Logs a line and invokes CheckpointActivated on each trigger entry, without looking at which
 * collider came in.
 */
#include "world/checkpoint.h"

#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace gearloft {

REGISTER(Checkpoint).FIELD(CheckpointActivated);

void Checkpoint::OnTriggerEnter(eng::Collider*) {
    eng::Debug::Log("Activate");
    CheckpointActivated.Invoke();
}

}  // namespace gearloft
