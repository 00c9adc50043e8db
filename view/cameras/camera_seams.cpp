// The seams the camera controllers to come fill: the crash shake and the garage pivot.
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "view/cameras/collision_shake.h"
#include "view/cameras/garage_camera_pivot.h"

namespace gearloft {

CollisionShake* CollisionShake::first() {
    for (eng::Scene* scene : eng::Engine::loadedScenes())
        for (auto& go : scene->objects())
            if (go->alive() && go->activeInHierarchy())
                if (auto* shake = go->GetComponent<CollisionShake>()) return shake;
    return nullptr;
}

REGISTER(CollisionShake)
    .base<CameraBehaviour>()
    .method("CollisionAnimation", &CollisionShake::CollisionAnimation);
REGISTER(GarageCameraPivot).base<CameraBehaviour>();

}  // namespace gearloft
