/*
 * Copies the main camera's rotation onto the object after each frame's updates; without a main
 * camera the object keeps its last rotation.
 */
#include "view/billboard.h"

#include "platform/core/reflection.h"
#include "platform/render/camera.h"

namespace gearloft {
using namespace eng;

void BilboardRender::LateUpdate() {
    if (Camera* cam = Camera::main()) transform()->setRotation(cam->transform()->rotation());
}

REGISTER(BilboardRender);

}  // namespace gearloft
