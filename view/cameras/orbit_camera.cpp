/*
 * Turns input into an orbit round the target in stages: drags add to velocities, velocities add to
 * the pitch and yaw angles, the angles make `rotation`, and follow places the object lerpDistance
 * back along it. Zooming and keepClear change only `distance`, which lerpDistance eases towards.
 * LateUpdate moves nothing unless `engaged` is set; Engage reads the angles and distance from
 * where the object stands, and Release leaves the pose to others. Panning is separate and shifts
 * the pan camera in its local space.
 */
#include "view/cameras/orbit_camera.h"

#include <algorithm>

#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/ui_event_system.h"

namespace gearloft {
using namespace eng;

namespace {

// Per-frame mouse movement and wheel steps stand for the mouse axes.
Vector2 mouseMove() { return Input::mouseDelta(); }
float wheel() { return Input::mouseScrollDelta().y; }

// Scales a touch's movement to this frame, from the time since the finger last changed.
float touchRate(float dt) { return dt / (Input::GetTouch(0).deltaTime + 0.001f); }

}  // namespace

void SmoothOrbitCam_Kivex::Start() {
    if (InputSelection == AUTOMATIC || InputSelection == TOUCH) useTouch = true;
    else if (InputSelection == MOUSE) useTouch = false;
    const Vector3 e = transform()->rotation().eulerAngles();
    rotationYAxis = e.y;
    rotationXAxis = e.x;
    lerpDistance = distance;
    // The rig sets the rotation itself, so physics must not turn the body too; constraints already
    // set are kept.
    if (auto* rb = GetComponent<RigidBody>())
        rb->setConstraints(rb->constraints().bits | RigidBodyConstraints::FreezeRotation);
    storedLimit = yMinLimit;
    if (Camera* cam = camera()) targetPanCam = cam->gameObject();
    if (!eventSystem) eventSystem = EventSystem::current();
}

void SmoothOrbitCam_Kivex::Update() {
    if (!eventSystem) return;
    const EventSystem* es = eventSystem.get();
    uiBlocking = es->IsPointerOverGameObject() || es->IsPointerOverGameObject(0) ||
                 es->IsPointerOverGameObject(1) || es->IsPointerOverGameObject(2);
}

void SmoothOrbitCam_Kivex::ResetValues() {
    const Vector3 e = transform()->rotation().eulerAngles();
    rotationYAxis = e.y;
    rotationXAxis = e.x;
    velocityX = 0;
    velocityY = 0;
    // LateUpdate's pan formula solved for the velocity, so the pan does not jump. At distance 5 an
    // offset of -1 gives 2, and 2 x 5 / -10 is -1 again.
    velocityPanX = -tempPanPosition.x / (distance / 10);
    velocityPanY = -tempPanPosition.y / (distance / 10);
}

namespace {
// Euler degrees in (-180, 180], so the yaw and pitch limits read as the scene writes them.
float signedAngle(float a) { return a > 180 ? a - 360 : a; }
}  // namespace

void SmoothOrbitCam_Kivex::Engage() {
    engaged = true;
    velocityX = 0;
    velocityY = 0;
    if (!target) return;
    // The same offset follow() adds, so the angles and distance measured from here describe the
    // present spot.
    const Vector3 centre = target->transform()->position() + Vector3{xOffset, yOffset, 0};
    const Vector3 out = transform()->position() - centre;
    const float reach = out.magnitude();
    // The pivot keeps its place; only its aim turns onto the target.
    const Quaternion q = reach > 1e-4f ? Quaternion::LookRotation(-out) : transform()->rotation();
    const Vector3 e = q.eulerAngles();
    // eulerAngles may give a slight upward look as 350; as -10 it fits limits of -20 to 80, where
    // 350 would be clamped to 80 and swing the view.
    rotationXAxis = signedAngle(e.x);
    rotationYAxis = signedAngle(e.y);
    rotation = Quaternion::Euler(rotationXAxis, rotationYAxis, 0);
    if (reach > 1e-4f) {
        // Starts from the true distance and lets follow() ease into the range: at 12 with a
        // maximum of 10, it glides in from 12.
        lerpDistance = reach;
        distance = std::clamp(reach, distanceMin, std::max(distanceMin, distanceMax));
    }
}

void SmoothOrbitCam_Kivex::Release() {
    engaged = false;
    velocityX = 0;
    velocityY = 0;
}

// Velocities are in degrees per frame, as LateUpdate adds them without the frame time. With xSpeed
// 1, a mouse move of 10 adds 2. Wheel steps count negatively, so a positive step brings the camera
// closer.
void SmoothOrbitCam_Kivex::orbitInput(float dt) {
    if (!useTouch) {
        if (orbitKey != KeyCode::None && Input::GetKey(orbitKey) && !blocked()) {
            const Vector2 m = mouseMove();
            if (!limitToXAxis) velocityX += xSpeed * m.x * 0.2f;
            if (!limitToYAxis) velocityY += ySpeed * m.y * 0.2f;
        }
        // The wheel zooms over the UI too.
        if (enableZooming)
            distance = std::clamp(distance + wheel() * zoomSpeed * -5, distanceMin, distanceMax);
    } else if (Input::touchCount() == 1 && !blocked()) {
        const float r = touchRate(dt);
        const Vector2 d = Input::GetTouch(0).deltaPosition;
        if (!limitToXAxis) velocityX += xSpeed * d.x * r * 0.01f;
        if (!limitToYAxis) velocityY += ySpeed * d.y * r * 0.01f;
    }
}

// Unlike the orbit velocities, these are not eased back to zero in LateUpdate: they hold the pan's
// offset, so the view stays where a drag leaves it.
void SmoothOrbitCam_Kivex::panInput(float dt) {
    if (!useTouch) {
        if (useable && panKey != KeyCode::None && Input::GetKey(panKey) && enablePanning &&
            !blocked()) {
            const Vector2 m = mouseMove();
            velocityPanX += panSpeed * m.x * 0.2f;
            velocityPanY += panSpeed * m.y * 0.2f;
        }
        return;
    }
    if (!enablePanning || !useable || blocked()) return;
    const bool oneFinger = panKey == KeyCode::Mouse0;
    Vector2 step;
    if (Input::touchCount() == 2 && !oneFinger) {
        // Both fingers scale by the first finger's time, as the pinch reads as one gesture.
        const float r = touchRate(dt);
        // The average of both fingers, so equal moves in opposite directions cancel out and do not
        // pan.
        step = 0.5f * (panSpeed * Input::GetTouch(0).deltaPosition * r * 0.05f +
                       panSpeed * Input::GetTouch(1).deltaPosition * r * 0.05f);
    } else if (Input::touchCount() == 1 && oneFinger) {
        step = panSpeed * Input::GetTouch(0).deltaPosition * touchRate(dt) * 0.05f;
    } else {
        return;
    }
    velocityPanX += step.x;
    velocityPanY += step.y;
}

void SmoothOrbitCam_Kivex::keepClear(float dt) {
    const Vector3 from = target->transform()->position();
    const Vector3 to = transform()->position();
    const float reach = Vector3::Distance(from, to);
    if (reach < 1e-6f) return;
    RaycastHit hit;
    if (Physics::Raycast(from, to - from, hit, reach))
        distance = Mathf::Lerp(distance, std::max(distance - hit.distance, distanceMin),
                               dt * smoothTime * 0.5f);
}

// Stops the camera sinking further once it is too near the ground: at pitch 12 the lower limit
// becomes 12, and storedLimit returns when there is room again. The new limit takes effect at the
// next frame's clamp. With nothing below, the limit stays as it is.
void SmoothOrbitCam_Kivex::hoverGround() {
    RaycastHit hit;
    if (!Physics::Raycast(transform()->position(), Vector3{0, -1, 0}, hit)) return;
    if (hit.distance > GroundHoverDistance) yMinLimit = storedLimit;
    else if (hit.distance < GroundHoverDistance) yMinLimit = rotationXAxis;
}

void SmoothOrbitCam_Kivex::follow(float dt) {
    lerpDistance = Mathf::Lerp(lerpDistance, distance, smoothTime * dt);
    // Before the first orientation (orbiting off from the start) the pivot keeps its own.
    const Quaternion q = rotation == Quaternion{0, 0, 0, 0} ? transform()->rotation() : rotation;
    transform()->setRotation(q);
    // The distance turns with the view but the offsets stay on world axes. At yaw 90 and pitch 0
    // the camera stands lerpDistance towards -x from the target, plus the offsets.
    transform()->setPosition(target->transform()->position() + q * Vector3{0, 0, -lerpDistance} +
                             Vector3{xOffset, yOffset, 0});
}

void SmoothOrbitCam_Kivex::movePanCam(float dt) {
    if (!targetPanCam || !useable || !enablePanning) return;
    Transform* cam = targetPanCam->transform();
    Vector3 p = Vector3::Lerp(cam->localPosition(), tempPanPosition, dt * smoothTime * 1.5f);
    if (LimitPan) {
        // x is the lower limit and y the upper; std::clamp needs them in order, so a reversed pair
        // holds the camera at x. Only the camera is clamped, not its goal, so it waits at the edge
        // until the goal comes back inside.
        p.x = std::clamp(p.x, PanLimitsLeftRight.x, std::max(PanLimitsLeftRight.x, PanLimitsLeftRight.y));
        p.y = std::clamp(p.y, PanLimitsUpDown.x, std::max(PanLimitsUpDown.x, PanLimitsUpDown.y));
    }
    cam->setLocalPosition(p);
}

void SmoothOrbitCam_Kivex::LateUpdate() {
    if (!target || !engaged) return;
    const float dt = Time::deltaTime();
    orbitInput(dt);

    rotationYAxis += velocityX;
    rotationXAxis -= velocityY;
    // Two zeros mean no limit.
    if (!(yMinLimit == 0 && yMaxLimit == 0))
        rotationXAxis = std::clamp(rotationXAxis, yMinLimit, std::max(yMinLimit, yMaxLimit));
    if (!(xMinLimit == 0 && xMaxLimit == 0))
        rotationYAxis = std::clamp(rotationYAxis, xMinLimit, std::max(xMinLimit, xMaxLimit));

    const Quaternion q = Quaternion::Euler(rotationXAxis, rotationYAxis, 0);
    if (useable && EnableOrbiting) rotation = q;
    panInput(dt);

    // Before follow(), so that a distance changed here already counts in this frame's easing.
    if (NoObjectsBetween) keepClear(dt);
    if (EnableGroundHovering) hoverGround();
    follow(dt);

    // The easing to zero below pulls against this one, so the turn settles under orbitingSpeed:
    // with both at t = 0.1, at about 0.47 of it.
    if (enableAutomaticOrbiting) velocityX = Mathf::Lerp(velocityX, orbitingSpeed, dt * smoothTime);
    velocityX = Mathf::Lerp(velocityX, 0, dt * smoothTime);
    velocityY = Mathf::Lerp(velocityY, 0, dt * smoothTime);

    // The pan grows with distance, so a drag shifts the picture about as much near as far: a pan
    // velocity of 4 gives -2 at distance 5 and -4 at 10. The minus moves the camera against the
    // drag, so the scene goes with it.
    tempPanPosition = {velocityPanX * distance / -10, velocityPanY * distance / -10, 0};
    movePanCam(dt);
}

REGISTER_ENUM(SmoothOrbitCam_Kivex::InputType, "AUTOMATIC", "MOUSE", "TOUCH");

REGISTER(SmoothOrbitCam_Kivex)
    .base<CameraBehaviour>()
    .FIELD(target)
    .FIELD(useable)
    .FIELD(EnableOrbiting)
    .FIELD(orbitKey)
    .FIELD(xSpeed)
    .FIELD(ySpeed)
    .FIELD(distance)
    .FIELD(lerpDistance)
    .FIELD(distanceMin)
    .FIELD(distanceMax)
    .FIELD(limitToXAxis)
    .FIELD(limitToYAxis)
    .FIELD(yMinLimit)
    .FIELD(yMaxLimit)
    .FIELD(xMinLimit)
    .FIELD(xMaxLimit)
    .FIELD(storedLimit)
    .FIELD(smoothTime)
    .FIELD(rotationYAxis)
    .FIELD(rotationXAxis)
    .FIELD(rotation)
    .FIELD(velocityX)
    .FIELD(velocityY)
    .FIELD(enableZooming)
    .FIELD(zoomSpeed)
    .FIELD(enablePanning)
    .FIELD(targetPanCam)
    .FIELD(panKey)
    .FIELD(panSpeed)
    .FIELD(LimitPan)
    .FIELD(PanLimitsLeftRight)
    .FIELD(PanLimitsUpDown)
    .FIELD(xOffset)
    .FIELD(yOffset)
    .FIELD(enableAutomaticOrbiting)
    .FIELD(orbitingSpeed)
    .FIELD(NoObjectsBetween)
    .FIELD(EnableGroundHovering)
    .FIELD(GroundHoverDistance)
    .FIELD(UiBlocksInteraction)
    .FIELD(uiBlocking)
    .FIELD(InputSelection)
    .FIELD(useTouch)
    .FIELD(tempPanPosition)
    .FIELD(velocityPanX)
    .FIELD(velocityPanY)
    .FIELD(eventSystem)
    .FIELD(engaged)
    .method("ResetValues", &SmoothOrbitCam_Kivex::ResetValues)
    .method("Engage", &SmoothOrbitCam_Kivex::Engage)
    .method("Release", &SmoothOrbitCam_Kivex::Release);

}  // namespace gearloft
