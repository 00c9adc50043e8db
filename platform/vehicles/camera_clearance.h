#pragma once
// Keeping a gameplay camera's view of the player clear: a camera wants a spot behind what it
// follows, and a wall, a tower or a hillside between the two would hide the player. Every rig
// asks clearSpot for where it may stand; CameraClearance does the same for a camera that
// simply rides on its vehicle as a child object (the helicopter's).
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace eng {

// Where a camera may stand on the line from `eye` (the point it looks at, on the followed
// object) to `wanted`: `wanted` itself when nothing solid is in between, else `margin` short of
// the first thing hit. Trigger volumes and `followed`'s own colliders do not count.
Vector3 clearSpot(Vector3 eye, Vector3 wanted, const Transform* followed, float margin = 0.3f);

// On a camera that is a child of what it shows: each frame after the updates it goes back to
// the pose it was given in the scene, then comes in along its line to the target when
// something solid is in the way.
class CameraClearance : public Behaviour {
public:
    Ref<Transform> target;  // what it shows; its parent when unset
    float lookHeight = 1;   // the point kept in view, above the target's origin
    float margin = 0.3f;    // metres kept from what it stops at

    void Awake() override;
    void LateUpdate() override;

private:
    Vector3 restPosition_;  // in its parent's space
    bool rested_ = false;
};

}  // namespace eng
