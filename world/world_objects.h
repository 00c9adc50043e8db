#pragma once
// Small object chores the open world's components share: showing and hiding what may be
// unset, placing an object on a spot, and finding a component on an object or under it.
// An unset reference is skipped, as the scene may leave any of them out.
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"

namespace gearloft::world {

inline void show(eng::GameObject* o, bool visible) {
    if (o) o->SetActive(visible);
}
inline void show(const eng::Ref<eng::GameObject>& o, bool visible) { show(o.get(), visible); }
template <class C>
void show(const eng::Ref<C>& c, bool visible) {
    if (c) c->gameObject()->SetActive(visible);
}

inline bool shown(const eng::GameObject* o) { return o && o->activeSelf(); }
inline bool shown(const eng::Ref<eng::GameObject>& o) { return shown(o.get()); }

// The component on the object itself, else the first one under it, shown or not.
template <class T>
T* findOn(eng::GameObject* o) {
    if (!o) return nullptr;
    if (T* t = o->GetComponent<T>()) return t;
    return o->GetComponentInChildren<T>(true);
}
template <class T>
T* findOn(const eng::Ref<eng::GameObject>& o) {
    return findOn<T>(o.get());
}

inline eng::RigidBody* bodyOf(eng::GameObject* o) {
    return o ? o->GetComponent<eng::RigidBody>() : nullptr;
}

// Position and orientation of the spot, in world space.
inline void placeAt(eng::GameObject* o, const eng::GameObject* spot) {
    if (!o || !spot) return;
    o->transform()->SetPositionAndRotation(spot->transform()->position(),
                                           spot->transform()->rotation());
}

// A list entry, or null when the index is outside the list.
template <class V>
auto entry(const V& list, int i) -> decltype(list[0].get()) {
    if (i < 0 || size_t(i) >= list.size()) return nullptr;
    return list[size_t(i)].get();
}

// After `seconds` of game time the vehicle's body is no longer kinematic: the end of a
// placement that had to hold it still.
eng::Routine ReleaseAfter(eng::Ref<eng::GameObject> vehicle, float seconds);

}  // namespace gearloft::world
