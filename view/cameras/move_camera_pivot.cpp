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
    moved();
}

void GarageViewGlide::MoveCamPivotInizial() {
    _Position = InitialPosition;
    _Rotation = InitialRotation;
}

void GarageViewGlide::Snap() {
    Transform* p = pivot();
    p->setLocalPosition(_Position);
    if (!(_Rotation == kUnset)) p->setLocalRotation(_Rotation.normalized());
}

void GarageViewGlide::FixedUpdate() {
    const float t = Time::fixedDeltaTime() * Smooth;
    Transform* p = pivot();
    p->setLocalPosition(Vector3::Lerp(p->localPosition(), _Position, t));
    if (!(_Rotation == kUnset)) p->setLocalRotation(Quaternion::Nlerp(p->localRotation(), _Rotation, t));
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
    .method("MoveCamPivot", &GarageViewGlide::MoveCamPivot)
    .method("MoveCamPivotInizial", &GarageViewGlide::MoveCamPivotInizial);
REGISTER(MoveCameraPivot).base<GarageViewGlide>();
REGISTER(VL_GarageCam_Move).base<GarageViewGlide>();

}  // namespace gearloft
