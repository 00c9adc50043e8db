/*
 * Checks the on-screen driving controls: fingers placed on the screen must come out as the same
 * axes and buttons that the vehicles read. Each test posts touches to Input, lets frames pass so
 * the layer can turn them into held input, and reads the axes or drives a car with them. The layer
 * feeds only while its object is active and the controller type, which all vehicles share, is
 * Touch.
 */
#include "platform/vehicles/touch_controls.h"

#include "platform/services/display.h"
#include "tests/vehicles/vehicle_fixture.h"

namespace eng::testing {
namespace {

// Fingers on the default layout of a 1280 x 720 screen.
class TouchTest : public VehicleTest {
protected:
    TouchControls* touch = nullptr;
    void SetUp() override {
        VehicleTest::SetUp();
        Screen::resetForTests();
        VehicleController::setControllerType(ControllerType::Touch);
        touch = object("Touch", {})->AddComponent<TouchControls>();
    }
    // Takes the position as fractions of the screen, so 0.95 and 0.1 become pixel 1216, 72. Each
    // finger in one list needs its own id.
    static Touch finger(int id, float vx, float vy) {
        Touch t;
        t.fingerId = id;
        t.position = {vx * 1280, vy * 720};
        return t;
    }
    // The touches reach the layer in one frame and the axes in the next.
    static void fingers(std::vector<Touch> t) {
        Input::setTouches(std::move(t));
        frame();
        frame();
    }
};

TEST_F(TouchTest, FingersOnTheControlsDriveTheAxesAndButtons) {
    struct Case {
        const char* name;
        std::vector<Touch> touches;
        float horizontal, vertical;
        bool handbrake, nitrous;
    };
    // Brake is -1 and throttle 1 on the vertical axis, left is -1 and right 1 on the horizontal
    // one. Fingers on both steer areas cancel out to 0.
    const std::vector<Case> cases = {
        {"nothing", {}, 0, 0, false, false},
        {"throttle", {finger(0, 0.95f, 0.1f)}, 0, 1, false, false},
        {"brake and left", {finger(0, 0.8f, 0.1f), finger(1, 0.05f, 0.1f)}, -1, -1, false, false},
        {"right, throttle, nitrous",
         {finger(0, 0.2f, 0.2f), finger(1, 0.95f, 0.1f), finger(2, 0.95f, 0.4f)},
         1,
         1,
         false,
         true},
        {"both steer areas", {finger(0, 0.05f, 0.1f), finger(1, 0.2f, 0.1f)}, 0, 0, false, false},
        {"handbrake", {finger(0, 0.8f, 0.4f)}, 0, 0, true, false},
        {"the middle of the screen", {finger(0, 0.5f, 0.5f)}, 0, 0, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fingers(k.touches);
        EXPECT_EQ(Input::GetAxis("Horizontal"), k.horizontal);
        EXPECT_EQ(Input::GetAxis("Vertical"), k.vertical);
        EXPECT_EQ(Input::GetButton("Handbrake"), k.handbrake);
        EXPECT_EQ(Input::GetButton("Nitrous"), k.nitrous);
    }
    // a lifted finger lets go
    fingers({finger(0, 0.95f, 0.1f)});
    auto lifted = finger(0, 0.95f, 0.1f);
    // The finger is still listed at the throttle's place, so its phase alone has to release the
    // axis.
    lifted.phase = TouchPhase::Ended;
    fingers({lifted});
    EXPECT_EQ(Input::GetAxis("Vertical"), 0);
}

TEST_F(TouchTest, ACarDrivesOnTouch) {
    road();
    VehicleController* c = car();
    c->AllowControl();
    seconds(1);
    // Posted once: the touches stay down for the whole three seconds without being sent again.
    Input::setTouches({finger(0, 0.95f, 0.1f), finger(1, 0.2f, 0.1f)});
    seconds(3);
    EXPECT_GT(c->speed(), 20);
    EXPECT_GT(c->transform()->position().x, 1);  // steered right
}

TEST_F(TouchTest, FeedsOnlyForTouchControlsAndLetsGoWhenHidden) {
    fingers({finger(0, 0.95f, 0.1f)});
    EXPECT_EQ(Input::GetAxis("Vertical"), 1);
    touch->gameObject()->SetActive(false);
    // Hiding lets go within one frame, though the finger is still down.
    frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), 0);
    touch->gameObject()->SetActive(true);
    // The same touch is picked up again on showing, after the usual two frames.
    frame();
    frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), 1);

    VehicleController::setControllerType(ControllerType::Keyboard);
    frame();
    frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), 0);
    // The layer may let go once when the type changes, but it must not go on writing zeros, or
    // this value would be lost.
    Input::holdAxis("Vertical", -0.5f);  // another feed: left alone
    frame();
    frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), -0.5f);
}

}  // namespace
}  // namespace eng::testing
