#pragma once
// A camera that rides behind a vehicle: the bike's own camera. It moves its own object after
// every update (put a Camera on the same object) and eases towards a spot behind and above
// the vehicle, looking just over it. Easing is a + (b - a) x t with t = frame time x rate, clamped
// to [0, 1]. The heading it follows never trails the vehicle's by more than maxLagAngle, so a slide
// or a hard turn does not leave it looking from the side, and a wall between it and the vehicle
// brings it in front of the wall (clearSpot).
#include "platform/core/math.h"
#include "view/cameras/camera_behaviour.h"

namespace eng {
class BikeController;
}

namespace gearloft {

class ChaseCamera : public CameraBehaviour {
public:
    float distance = 6;      // metres behind
    float height = 2;        // metres above
    float lookHeight = 1;    // the point looked at, above the vehicle's origin
    float followRate = 6;    // position easing per second
    float turnRate = 4;      // easing of the heading it follows, per second
    float maxLagAngle = 25;  // degrees the heading it follows may trail the vehicle's

    // Puts the camera on its spot at once, as after a cut.
    void Snap() override;
    void LateUpdate() override;

protected:
    virtual eng::Transform* followed() const = 0;

private:
    // Where it wants to be for a vehicle heading `heading` (flattened, unit length).
    eng::Vector3 spotBehind(const eng::Transform& t, eng::Vector3 heading) const;
    // Stands at `at`, or short of a wall on the way there from the vehicle, and looks at it.
    void lookFrom(eng::Vector3 at, const eng::Transform& t);
    eng::Vector3 heading_ = eng::Vector3::forward();
};

// A bike's own camera; the game enables it while the bike is ridden and disables it for cuts.
class BikeCamera : public ChaseCamera {
public:
    eng::Ref<eng::BikeController> bike;
    void OnEnable() override { Snap(); }

protected:
    eng::Transform* followed() const override;
};

}  // namespace gearloft
