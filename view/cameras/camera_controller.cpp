#include "view/cameras/camera_controller.h"

#include "platform/core/reflection.h"
#include "platform/core/time.h"

namespace gearloft {
using namespace eng;

void CameraController::Update() {
    const bool away = !Target;
    Target = GameObject::FindWithTag(kTargetTag);
    if (!Target) return;
    // The player back on foot after a ride (hidden till now) is a cut, not a sweep across the
    // map from where the rig was left.
    if (away) {
        Snap();
        return;
    }
    Transform* t = transform();
    const float step = FollowIntensity * Time::deltaTime();
    t->setPosition(Vector3::Lerp(t->position(), Target->transform()->position(), step));
    t->setRotation(Quaternion::Slerp(t->rotation(), Quaternion::identity(), step));
}

void CameraController::Snap() {
    Target = GameObject::FindWithTag(kTargetTag);
    if (!Target) return;
    transform()->SetPositionAndRotation(Target->transform()->position(), Quaternion::identity());
    for (auto* rig : gameObject()->GetComponentsInChildren<CameraBehaviour>(false))
        if (rig != this) rig->Snap();
}

REGISTER(CameraController).base<CameraBehaviour>().FIELD(Target).FIELD(FollowIntensity);

}  // namespace gearloft
