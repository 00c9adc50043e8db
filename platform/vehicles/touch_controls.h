#pragma once
// The on-screen driving controls for phones. Each control is an area of the screen; a finger
// on it drives the same input axes and buttons the keys do (Horizontal for steering, Vertical
// for throttle and brake, the Handbrake and Nitrous buttons), so every vehicle reads touch
// exactly as it reads the keyboard. It feeds only while the global controller type is Touch
// and it is shown, and it lets go of everything it holds when hidden or switched away. What a
// finger does in one frame reaches the axes at the next, as key presses do.
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"

namespace eng {

// A screen rectangle in viewport units: (0, 0) bottom left to (1, 1) top right.
struct ScreenArea : Record {
    Vector2 min, max;
    bool contains(Vector2 viewportPoint) const;
    static ScreenArea of(float x0, float y0, float x1, float y1) {
        ScreenArea a;
        a.min = {x0, y0};
        a.max = {x1, y1};
        return a;
    }
};

class TouchControls : public Behaviour {
public:
    // Pedals bottom right, steering bottom left.
    ScreenArea steerLeft = ScreenArea::of(0, 0, 0.12f, 0.3f);
    ScreenArea steerRight = ScreenArea::of(0.13f, 0, 0.25f, 0.3f);
    ScreenArea throttle = ScreenArea::of(0.88f, 0, 1, 0.3f);
    ScreenArea brake = ScreenArea::of(0.76f, 0, 0.87f, 0.3f);
    ScreenArea handbrake = ScreenArea::of(0.76f, 0.31f, 0.87f, 0.45f);
    ScreenArea nitrous = ScreenArea::of(0.88f, 0.31f, 1, 0.45f);

    // What the fingers ask for now, from the last update.
    float steer() const { return steer_; }
    float pedal() const { return pedal_; }

    void Update() override;
    void OnDisable() override { letGo(); }

private:
    void letGo();

    float steer_ = 0, pedal_ = 0;
    bool handbrake_ = false, nitrous_ = false;
    bool holding_ = false;  // something is held on the axes and buttons
};

}  // namespace eng
