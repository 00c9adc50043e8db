/*
 * Remembers the current event system and answers pointer queries by laying out the UI afresh at
 * the present screen size, then hit testing one point.
 */
#include "platform/render/ui_event_system.h"

#include "platform/core/reflection.h"
#include "platform/input/input.h"
#include "platform/render/ui_layout.h"
#include "platform/services/display.h"

namespace eng {

namespace {
Ref<EventSystem>& currentRef() {
    static Ref<EventSystem> current;
    return current;
}
}  // namespace

EventSystem* EventSystem::current() { return currentRef().get(); }

void EventSystem::OnEnable() { currentRef() = this; }

void EventSystem::OnDisable() {
    // Disabling an older system must not drop a newer one. Once the current one goes, no other
    // enabled system takes its place until its OnEnable runs.
    if (currentRef().get() == this) currentRef().reset();
}

bool EventSystem::overUi(Vector2 p) {
    return ui::overUi(ui::layout(Screen::width(), Screen::height()), p);
}

bool EventSystem::IsPointerOverGameObject() const { return overUi(Input::mousePosition()); }

bool EventSystem::IsPointerOverGameObject(int fingerId) const {
    for (const Touch& t : Input::touches())
        if (t.fingerId == fingerId && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
            return overUi(t.position);
    return false;
}

REGISTER(EventSystem);

}  // namespace eng
