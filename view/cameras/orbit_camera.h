#pragma once
// A rig that circles a target under mouse or touch input, or on its own. It sits on the orbit
// pivot and moves it after every update; the first camera on the pivot or under it is the pan
// camera, slid sideways and up and down in the pivot's space. Yaw and pitch change through
// velocities that ease back to 0; every easing is a + (b - a) x t with t clamped to [0, 1].
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/input/key_code.h"
#include "view/cameras/camera_behaviour.h"

namespace eng {
class EventSystem;
}

namespace gearloft {

class SmoothOrbitCam_Kivex : public CameraBehaviour {
public:
    enum InputType { AUTOMATIC = 0, MOUSE = 1, TOUCH = 2 };
    eng::Ref<eng::GameObject> target;
    bool useable = true;
    bool EnableOrbiting = true;
    eng::KeyCode orbitKey = eng::KeyCode::None;
    float xSpeed = 10;
    float ySpeed = 10;
    float distance = 5;
    float lerpDistance = 5;
    float distanceMin = 3;
    float distanceMax = 15;
    bool limitToXAxis = false;
    bool limitToYAxis = false;
    float yMinLimit = -20;  // both pitch limits 0: unlimited
    float yMaxLimit = 80;
    float xMinLimit = -360;  // both yaw limits 0: unlimited
    float xMaxLimit = 360;
    float storedLimit = -20;  // the configured pitch floor, back once the ground is far again
    float smoothTime = 2;
    float rotationYAxis = 0;
    float rotationXAxis = 0;
    eng::Quaternion rotation{0, 0, 0, 0};  // none until first computed
    float velocityX = 0;
    float velocityY = 0;
    bool enableZooming = true;
    float zoomSpeed = 1;
    bool enablePanning = false;
    eng::Ref<eng::GameObject> targetPanCam;
    eng::KeyCode panKey = eng::KeyCode::None;  // Mouse0: touch panning with one finger
    float panSpeed = 1;
    bool LimitPan = false;
    eng::Vector2 PanLimitsLeftRight;  // (min, max) of the pan camera's local x
    eng::Vector2 PanLimitsUpDown;     // (min, max) of its local y
    float xOffset = 0;
    float yOffset = 0;
    bool enableAutomaticOrbiting = false;
    float orbitingSpeed = 1;
    bool NoObjectsBetween = false;
    bool EnableGroundHovering = true;
    float GroundHoverDistance = 5;
    bool UiBlocksInteraction = false;
    bool uiBlocking = false;  // a pointer is over the UI; kept as set while nothing reports it
    InputType InputSelection = AUTOMATIC;
    bool useTouch = true;
    eng::Vector3 tempPanPosition;
    float velocityPanX = 0;
    float velocityPanY = 0;
    // Answers whether a pointer is over the UI; found at start when the scene has one.
    eng::Ref<eng::EventSystem> eventSystem;
    // Whether the rig moves the pivot. A pivot that something else also moves (the garage's
    // glide to its views) starts released and is handed over with Engage() and Release().
    bool engaged = true;

    // Takes over the pivot where it stands: circles the target from there, looking at it, at
    // the pivot's distance (eased into the zoom limits), with no spin.
    void Engage();
    // Leaves the pivot to whatever else moves it; yaw, pitch and distance are kept.
    void Release();

    // Takes yaw and pitch from the pivot and stops the spin; the pan stays where it is.
    void ResetValues();

    void Start() override;
    void Update() override;  // the UI test
    void LateUpdate() override;

private:
    bool blocked() const { return UiBlocksInteraction && uiBlocking; }
    void orbitInput(float dt);
    void panInput(float dt);
    void keepClear(float dt);
    void hoverGround();
    void follow(float dt);
    void movePanCam(float dt);
};

}  // namespace gearloft
