// The seams the camera controllers to come fill: the crash shake and the garage pivot.
#include "platform/core/reflection.h"
#include "view/cameras/collision_shake.h"
#include "view/cameras/garage_camera_pivot.h"

namespace gearloft {

REGISTER(CollisionShake)
    .base<CameraBehaviour>()
    .method("CollisionAnimation", &CollisionShake::CollisionAnimation);
REGISTER(GarageCameraPivot).base<CameraBehaviour>();

}  // namespace gearloft
