/*
 * Makes the two activation events known to reflection by name.
 */
#include "view/activation_events.h"

#include "platform/core/reflection.h"

namespace gearloft {

REGISTER(EnableDisableEvents).FIELD(EnableEvent).FIELD(DisableEvent);

}  // namespace gearloft
