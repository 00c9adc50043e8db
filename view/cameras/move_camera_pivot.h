#pragma once
// The garage camera's pivot mover: glides the pivot, each physics step, toward a marker that a
// garage screen picks (MoveCamPivot) or back to where it started (MoveCamPivotInizial).
// Position eases by a + (b - a) x t and orientation by normalised lerp, t = step x Smooth.
// The goal is kept in the pivot's parent's space, so the glide ends on the marker wherever
// the garage building stands.
//
// One view may be an orbit view (the catalogue's turntable): once the glide has arrived there it
// hands the pivot to the orbit rig, and stops gliding until the next move, which takes the pivot
// back from the rig and glides on from wherever the player left it.
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "view/cameras/garage_camera_pivot.h"
#include "view/cameras/orbit_camera.h"

namespace gearloft {

class GarageViewGlide : public GarageCameraPivot {
public:
    eng::Ref<eng::GameObject> CameraPivot;  // what glides; empty: this object
    eng::Vector3 InitialPosition;           // taken from the pivot when it first runs
    // The start orientation as the scene sets it; left unset (all zero), the pivot's own.
    eng::Quaternion InitialRotation{0, 0, 0, 0};
    std::vector<eng::Ref<eng::Transform>> CamPositions;  // the view markers
    eng::Vector3 _Position;                  // goal, in the pivot's parent's space
    eng::Quaternion _Rotation{0, 0, 0, 0};   // goal; unset: the pivot's own at start
    float Smooth = 0.5f;
    eng::Ref<SmoothOrbitCam_Kivex> Orbit;  // the rig that circles the orbit view's target
    int OrbitView = -1;                    // the view handed to it; -1: none

    void MoveCamPivot(int i) override;
    void MoveCamPivotInizial() override;
    // Straight onto the goal, as after a cut.
    void Snap() override;

    void Start() override;
    void FixedUpdate() override;

protected:
    GarageViewGlide() = default;
    virtual void moved() {}

private:
    eng::Transform* pivot() const;
    bool orbiting() const { return Orbit && Orbit->engaged; }
    void takeBack();
    bool arrived() const;
    bool toOrbit_ = false;  // gliding to the orbit view, to hand over on arrival
};

// The garage's own: every move clicks.
class MoveCameraPivot : public GarageViewGlide {
protected:
    void moved() override;
};

// The same glide without a sound, for controls bound in the scene.
class VL_GarageCam_Move : public GarageViewGlide {};

}  // namespace gearloft
