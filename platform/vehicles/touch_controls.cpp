/*
 * Turns fingers on the screen into held axes and buttons in the input layer. Each Update gathers
 * the areas being pressed, sets opposite ones against each other and sends what differs from the
 * values stored last time. holding_ records that this object has fed the layer, so letGo knows
 * whether there is anything to take back.
 */
#include "platform/vehicles/touch_controls.h"

#include "platform/core/read_only_field.h"
#include "platform/input/input.h"
#include "platform/services/display.h"
#include "platform/vehicles/vehicle_controller.h"

namespace eng {

bool ScreenArea::contains(Vector2 p) const {
    // The edges count as inside, so areas that share an edge are both pressed by a finger exactly
    // on it.
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

void TouchControls::letGo() {
    // Update calls this every frame under another controller type; without the early return it
    // would keep releasing holds placed by other sources.
    if (!holding_) return;
    Input::releaseAxis("Horizontal");
    Input::releaseAxis("Vertical");
    Input::releaseButton("Handbrake");
    Input::releaseButton("Nitrous");
    holding_ = false;
    steer_ = pedal_ = 0;
    handbrake_ = nitrous_ = false;
}

void TouchControls::Update() {
    if (VehicleController::controllerType() != ControllerType::Touch) {
        letGo();
        return;
    }
    // Rebuilt from nothing each frame, so a finger that slides off an area drops that control
    // without needing to lift.
    bool left = false, right = false, gas = false, stop = false, hand = false, boost = false;
    const Vector2 screen{float(Screen::width()), float(Screen::height())};
    for (const Touch& t : Input::touches()) {
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
        const Vector2 p{t.position.x / screen.x, t.position.y / screen.y};
        left = left || steerLeft.contains(p);
        right = right || steerRight.contains(p);
        gas = gas || throttle.contains(p);
        stop = stop || brake.contains(p);
        hand = hand || handbrake.contains(p);
        boost = boost || nitrous.contains(p);
    }
    // Opposite areas cancel: left with right gives 0, and so does throttle with brake. Brake alone
    // gives -1, which DriveInput reads as the negative half of Vertical.
    const float steer = float(right) - float(left), pedal = float(gas) - float(stop);
    // Once it holds, only changes are fed: a still hand costs nothing and leaves any other
    // feed's later hold alone.
    if (steer != steer_ || !holding_) Input::holdAxis("Horizontal", steer);
    if (pedal != pedal_ || !holding_) Input::holdAxis("Vertical", pedal);
    if (hand != handbrake_ || !holding_)
        hand ? Input::pressButton("Handbrake") : Input::releaseButton("Handbrake");
    if (boost != nitrous_ || !holding_)
        boost ? Input::pressButton("Nitrous") : Input::releaseButton("Nitrous");
    steer_ = steer;
    pedal_ = pedal;
    handbrake_ = hand;
    nitrous_ = boost;
    holding_ = true;
}

REGISTER_RECORD(ScreenArea).FIELD(min).FIELD(max);

REGISTER(TouchControls)
    .FIELD(steerLeft)
    .FIELD(steerRight)
    .FIELD(throttle)
    .FIELD(brake)
    .FIELD(handbrake)
    .FIELD(nitrous)
    .field(readOnlyField("steer", &TouchControls::steer, "follows from the fingers"))
    .field(readOnlyField("pedal", &TouchControls::pedal, "follows from the fingers"));

}  // namespace eng
