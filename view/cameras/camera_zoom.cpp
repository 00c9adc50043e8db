/*
 * Each frame the key picks the goal and the Camera's current value starts the step, so the zoom
 * slows as it nears the goal.
 */
#include "view/cameras/camera_zoom.h"

#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"

namespace gearloft {
using namespace eng;

void CameraZoom::Start() {
    if (!Cam) Cam = GetComponent<Camera>();
}

void CameraZoom::Update() {
    FOW = Input::GetKey(KeyCode::Z) ? kZoomed : kNormal;
    if (Cam) Cam->fieldOfView = Mathf::Lerp(Cam->fieldOfView, FOW, Time::deltaTime() * kRate);
}

REGISTER(CameraZoom).FIELD(Cam).FIELD(FOW);

}  // namespace gearloft
