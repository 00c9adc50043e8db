#pragma once
// Keeping a gameplay camera's view of the player clear: a camera wants a spot behind what it
// follows, and a wall, a tower or a hillside between the two would hide the player. Every rig
// asks clearSpot for where it may stand; CameraClearance does the same for a camera that
// simply rides on its vehicle as a child object (the helicopter's).
#include "platform/core/math.h"
#include "view/cameras/camera_behaviour.h"

namespace gearloft {

// Where a camera may stand on the line from `eye` (the point it looks at, on the followed
// object) to `wanted`: `wanted` itself when nothing solid is in between, else `margin` short of
// the first thing hit. Trigger volumes and `followed`'s own colliders do not count.
eng::Vector3 clearSpot(eng::Vector3 eye, eng::Vector3 wanted, const eng::Transform* followed,
                       float margin = 0.3f);

// On a camera that is a child of what it shows: each frame after the updates it goes back to
// the pose it was given in the scene, then comes in along its line to the target when
// something solid is in the way.
class CameraClearance : public CameraBehaviour {
public:
    eng::Ref<eng::Transform> target;  // what it shows; its parent when unset
    float lookHeight = 1;             // the point kept in view, above the target's origin
    float margin = 0.3f;              // metres kept from what it stops at

    void Awake() override;
    void LateUpdate() override { Snap(); }
    // Its whole move is a cut: the scene pose, brought in front of what is in the way.
    void Snap() override;

private:
    eng::Vector3 restPosition_;  // in its parent's space
    bool rested_ = false;
};

}  // namespace gearloft
