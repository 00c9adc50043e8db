#include "view/activation_events.h"

#include "platform/core/reflection.h"

namespace gearloft {

REGISTER(EnableDisableEvents)
    .field("EnableEvent", &EnableDisableEvents::EnableEvent)
    .field("DisableEvent", &EnableDisableEvents::DisableEvent);

}  // namespace gearloft
