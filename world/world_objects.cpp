/*
 * Waits as a coroutine, then hands a vehicle's body back to the physics.
 */
#include "world/world_objects.h"

namespace gearloft::world {

eng::Routine ReleaseAfter(eng::Ref<eng::GameObject> vehicle, float seconds) {
    co_await eng::WaitSeconds{seconds};
    if (auto* rb = bodyOf(vehicle.get())) rb->setIsKinematic(false);
}

}  // namespace gearloft::world
