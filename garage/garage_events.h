#pragma once
// Small scene helpers of the garage: a trigger volume that raises events (and shows the
// manager's enter-car button), the list of a garage car's outline colliders, and events
// raised when an object is shown or hidden.
#include <string>
#include <vector>

#include "platform/core/events.h"
#include "platform/core/object.h"

namespace eng {
class Collider;
class MeshCollider;
}  // namespace eng

namespace gearloft {

class Gearloft_TriggerEvent : public eng::Behaviour {
public:
    eng::Event<> TriggerEnterEvent;
    eng::Event<> TriggerExitEvent;
    std::string tag;        // the tag of the colliders that count, exactly
    bool carEnter = false;  // also show and hide the manager's EnterBtn

    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;
};

// The mesh colliders of a garage car's body: convex on the road, not convex in the bay.
class Gearloft_CarComponents : public eng::Behaviour {
public:
    std::vector<eng::Ref<eng::MeshCollider>> outlineColider;
};

class Gearloft_OnEnableHandler : public eng::Behaviour {
public:
    eng::Event<> OnEnableEvent;
    eng::Event<> OnDisableEvent;

    void OnEnable() override { OnEnableEvent.Invoke(); }
    void OnDisable() override { OnDisableEvent.Invoke(); }
};

// The same under the name other scenes use.
class Gearloft_VL_OnEnableHandler : public Gearloft_OnEnableHandler {};

}  // namespace gearloft
