/*
 * Finds the camera a controller moves, preferring one on its own object, and registers Snap for
 * calls by name.
 */
#include "view/cameras/camera_behaviour.h"

#include "platform/core/reflection.h"
#include "platform/render/camera.h"

namespace gearloft {
using namespace eng;

Camera* CameraBehaviour::camera() const {
    if (auto* own = GetComponent<Camera>()) return own;
    return gameObject()->GetComponentInChildren<Camera>(true);
}

REGISTER(CameraBehaviour).method("Snap", &CameraBehaviour::Snap);

}  // namespace gearloft
