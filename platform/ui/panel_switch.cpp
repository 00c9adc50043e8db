/*
 * Registers Show and Hide by name; they set the owning object active or inactive.
 */
#include "platform/ui/panel_switch.h"

#include "platform/core/reflection.h"

namespace eng {

REGISTER(PanelSwitch).method("Show", &PanelSwitch::Show).method("Hide", &PanelSwitch::Hide);

void PanelSwitch::Show() { gameObject()->SetActive(true); }
void PanelSwitch::Hide() { gameObject()->SetActive(false); }

}  // namespace eng
