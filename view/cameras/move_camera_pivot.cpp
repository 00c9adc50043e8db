#include "view/cameras/move_camera_pivot.h"

#include <string>

#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "shell/sound.h"

namespace gearloft {
using namespace eng;

namespace {
constexpr Quaternion kUnset{0, 0, 0, 0};
}

Transform* GarageViewGlide::pivot() const {
    return CameraPivot ? CameraPivot->transform() : transform();
}

void GarageViewGlide::Start() {
    // The rig waits for the orbit view; until then the glide has the pivot.
    if (Orbit) Orbit->Release();
    Transform* p = pivot();
    InitialPosition = p->localPosition();
    _Position = InitialPosition;
    // A rotation nobody set would turn the camera toward nothing.
    if (InitialRotation == kUnset) InitialRotation = p->localRotation();
    if (_Rotation == kUnset) _Rotation = p->localRotation();
}

void GarageViewGlide::MoveCamPivot(int i) {
    if (i < 0 || i >= int(CamPositions.size()) || !CamPositions[i]) {
        Debug::LogError(gameObject()->path() + ": no camera view " + std::to_string(i) + " (" +
                        std::to_string(CamPositions.size()) + " views)");
        return;
    }
    const Transform* mark = CamPositions[i].get();
    // The marker's world pose in the space the pivot moves in, so a garage placed anywhere
    // still lands the camera on it.
    const Transform* parent = pivot()->parent();
    _Position = parent ? parent->InverseTransformPoint(mark->position()) : mark->position();
    _Rotation = parent ? Quaternion::Inverse(parent->rotation()) * mark->rotation()
                       : mark->rotation();
    takeBack();
    toOrbit_ = Orbit && i == OrbitView;
    moved();
}

void GarageViewGlide::MoveCamPivotInizial() {
    _Position = InitialPosition;
    _Rotation = InitialRotation;
    takeBack();
    toOrbit_ = false;
}

void GarageViewGlide::takeBack() {
    if (Orbit) Orbit->Release();
}

bool GarageViewGlide::arrived() const {
    // Close enough that the rig, aiming at its target from here, turns the view by less than
    // a degree: the mark itself looks at the target.
    const Transform* p = pivot();
    if (Vector3::Distance(p->localPosition(), _Position) > 0.02f) return false;
    return _Rotation == kUnset || Quaternion::Angle(p->localRotation(), _Rotation) < 1.0f;
}

void GarageViewGlide::Snap() {
    Transform* p = pivot();
    p->setLocalPosition(_Position);
    if (!(_Rotation == kUnset)) p->setLocalRotation(_Rotation.normalized());
    if (toOrbit_) {
        toOrbit_ = false;
        Orbit->Engage();
    }
}

void GarageViewGlide::FixedUpdate() {
    if (orbiting()) return;  // the rig has the pivot
    const float t = Time::fixedDeltaTime() * Smooth;
    Transform* p = pivot();
    p->setLocalPosition(Vector3::Lerp(p->localPosition(), _Position, t));
    if (!(_Rotation == kUnset)) p->setLocalRotation(Quaternion::Nlerp(p->localRotation(), _Rotation, t));
    if (toOrbit_ && arrived()) {
        toOrbit_ = false;
        Orbit->Engage();
    }
}

void MoveCameraPivot::moved() {
    // The sound manager's effect click is the open-world HUD's, heard whether or not a sound
    // manager came along from the menu.
    VL_SoundManager::vfxClick.Invoke();
}

REGISTER(GarageViewGlide)
    .base<GarageCameraPivot>()
    .FIELD(CameraPivot)
    .FIELD(InitialPosition)
    .FIELD(InitialRotation)
    .FIELD(CamPositions)
    .FIELD(_Position)
    .FIELD(_Rotation)
    .FIELD(Smooth)
    .FIELD(Orbit)
    .FIELD(OrbitView)
    .method("MoveCamPivot", &GarageViewGlide::MoveCamPivot)
    .method("MoveCamPivotInizial", &GarageViewGlide::MoveCamPivotInizial);
REGISTER(MoveCameraPivot).base<GarageViewGlide>();
REGISTER(VL_GarageCam_Move).base<GarageViewGlide>();

}  // namespace gearloft
