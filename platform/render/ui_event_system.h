#pragma once
// The scene's UI event system: answers whether a pointer (the mouse, or a finger) is over the
// UI, from the same layout and hit test that the window's pointer clicks with, so what the
// world under a button ignores is exactly what the button would take.
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace eng {

class EventSystem : public Behaviour {
public:
    // The one enabled in the loaded scenes (the last enabled); null without one.
    static EventSystem* current();

    // The mouse pointer is over a widget that takes pointer events.
    bool IsPointerOverGameObject() const;
    // The finger with this id is down over one; false when no such finger is down.
    bool IsPointerOverGameObject(int fingerId) const;
    // Any screen point (pixels from the bottom left).
    static bool overUi(Vector2 screenPoint);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace eng
