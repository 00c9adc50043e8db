/*
 * Raises scene events when a collider with the matching tag enters or leaves a trigger, and for
 * car triggers switches the manager's enter button as well. The registrations expose these
 * helpers' fields to the reflection system.
 */
#include "garage/garage_events.h"

#include "garage/modification_manager.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using world::show;

REGISTER(Gearloft_TriggerEvent)
    .FIELD(TriggerEnterEvent)
    .FIELD(TriggerExitEvent)
    .FIELD(tag)
    .FIELD(carEnter);

REGISTER(Gearloft_CarComponents).FIELD(outlineColider);

REGISTER(Gearloft_OnEnableHandler).FIELD(OnEnableEvent).FIELD(OnDisableEvent);
REGISTER(Gearloft_VL_OnEnableHandler).base<Gearloft_OnEnableHandler>();

namespace {
// Without a manager the button is skipped; the trigger's own event has already been raised by
// then.
void showEnterButton(bool visible) {
    if (auto m = Gearloft_Manager::Instance) show(m->EnterBtn, visible);
}
}  // namespace

void Gearloft_TriggerEvent::OnTriggerEnter(Collider* other) {
    if (other->gameObject()->tag != tag) return;
    TriggerEnterEvent.Invoke();
    if (carEnter) showEnterButton(true);
}

void Gearloft_TriggerEvent::OnTriggerExit(Collider* other) {
    if (other->gameObject()->tag != tag) return;
    TriggerExitEvent.Invoke();
    if (carEnter) showEnterButton(false);
}

}  // namespace gearloft
