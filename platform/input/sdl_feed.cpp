/*
 * Translates SDL events into calls on the static Input layer, one event at a time through
 * Feed::handle. Keyboard and controller buttons are first mapped to KeyCode, and those without a
 * counterpart are dropped; mouse positions are flipped to count rows from the bottom. The left
 * mouse button also drives a single touch, whose last position and time are kept between events to
 * work out each change. Feed owns the controllers it opens, and releaseAll lets go of what Input
 * holds when the matching release events may not come.
 */
#include "platform/input/sdl_feed.h"

#include <algorithm>

#include "platform/input/input.h"

namespace eng::sdl_input {

std::optional<KeyCode> keyFromScancode(SDL_Scancode s) {
    // The four range tests rely on both enums listing these keys in the same unbroken order:
    // SDL_SCANCODE_C is 2 past SDL_SCANCODE_A, so it becomes KeyCode::A + 2, which is KeyCode::C.
    // Inserting a key inside one of these runs in ENG_KEY_CODES would shift the results.
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return KeyCode(int(KeyCode::A) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return KeyCode(int(KeyCode::Alpha1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return KeyCode(int(KeyCode::F1) + (s - SDL_SCANCODE_F1));
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
        return KeyCode(int(KeyCode::Keypad1) + (s - SDL_SCANCODE_KP_1));
    switch (s) {
        // SDL puts 0 after 9, on the main row and on the keypad, while KeyCode puts it before 1,
        // so both zeros need cases of their own.
        case SDL_SCANCODE_0:
            return KeyCode::Alpha0;
        case SDL_SCANCODE_KP_0:
            return KeyCode::Keypad0;
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::KeypadEnter;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_RETURN:
            return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_UP:
            return KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN:
            return KeyCode::DownArrow;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::RightArrow;
        case SDL_SCANCODE_LEFT:
            return KeyCode::LeftArrow;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::RightShift;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return KeyCode::RightControl;
        case SDL_SCANCODE_LALT:
            return KeyCode::LeftAlt;
        case SDL_SCANCODE_RALT:
            return KeyCode::RightAlt;
        case SDL_SCANCODE_DELETE:
            return KeyCode::Delete;
        case SDL_SCANCODE_INSERT:
            return KeyCode::Insert;
        case SDL_SCANCODE_HOME:
            return KeyCode::Home;
        case SDL_SCANCODE_END:
            return KeyCode::End;
        case SDL_SCANCODE_PAGEUP:
            return KeyCode::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return KeyCode::PageDown;
        case SDL_SCANCODE_COMMA:
            return KeyCode::Comma;
        case SDL_SCANCODE_PERIOD:
            return KeyCode::Period;
        case SDL_SCANCODE_SLASH:
            return KeyCode::Slash;
        case SDL_SCANCODE_MINUS:
            return KeyCode::Minus;
        case SDL_SCANCODE_EQUALS:
            return KeyCode::Equals;
        case SDL_SCANCODE_GRAVE:
            return KeyCode::BackQuote;
        case SDL_SCANCODE_BACKSLASH:
            return KeyCode::Backslash;
        default:
            return std::nullopt;
    }
}

// The results are ordinary key codes, so controller buttons travel through Input::pressKey and
// releaseKey just as keyboard keys do.
std::optional<KeyCode> keyFromControllerButton(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return KeyCode::GamepadA;
        case SDL_CONTROLLER_BUTTON_B:
            return KeyCode::GamepadB;
        case SDL_CONTROLLER_BUTTON_X:
            return KeyCode::GamepadX;
        case SDL_CONTROLLER_BUTTON_Y:
            return KeyCode::GamepadY;
        case SDL_CONTROLLER_BUTTON_BACK:
            return KeyCode::GamepadBack;
        case SDL_CONTROLLER_BUTTON_START:
            return KeyCode::GamepadStart;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return KeyCode::GamepadLeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return KeyCode::GamepadRightShoulder;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return KeyCode::GamepadLeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return KeyCode::GamepadRightStick;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return KeyCode::GamepadDpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return KeyCode::GamepadDpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return KeyCode::GamepadDpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return KeyCode::GamepadDpadRight;
        default:
            return std::nullopt;
    }
}

// The handles are closed here, so a Feed has to be destroyed while SDL's game-controller subsystem
// is still running.
Feed::~Feed() {
    for (auto& p : open_) SDL_GameControllerClose(p.controller);
}

// Phase is a TouchPhase passed as an int. The changes in position and time are measured against
// the previous call, so the stored values may be overwritten only after both have been computed.
void Feed::setTouch(int phase, float x, float y) {
    Touch t;
    t.fingerId = 0;
    t.position = {x, y};
    // A new touch has nothing to be measured against: the stored position belongs to the touch
    // before it, and using it would report a jump across the screen.
    t.deltaPosition =
        phase == int(TouchPhase::Began) ? Vector2::zero() : Vector2{x - lastX_, y - lastY_};
    t.phase = TouchPhase(phase);
    const unsigned long long now = SDL_GetTicks64();
    // Milliseconds to seconds: a move 16 ms after the last report gives 0.016.
    t.deltaTime = phase == int(TouchPhase::Began) ? 0 : float(now - lastTouchMs_) / 1000.0f;
    lastTouchMs_ = now;
    lastX_ = x;
    lastY_ = y;
    Input::setTouches({t});
}

void Feed::handle(const SDL_Event& e, int windowHeight, bool keys) {
    // The extra 1 keeps the result within the window's rows: at a height of 720, SDL's top row 0
    // becomes 719 and its bottom row 719 becomes 0.
    auto flipY = [&](int y) { return float(windowHeight - 1 - y); };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A key held down makes the system send further key-down events; passing them on would
            // look like new presses.
            if (e.key.repeat) return;
            auto k = keyFromScancode(e.key.keysym.scancode);
            if (!k) return;
            // The keys flag holds back keyboard presses alone; mouse and controller events are
            // passed on whatever its value.
            if (e.type == SDL_KEYDOWN && keys)
                Input::pressKey(*k);
            else if (e.type == SDL_KEYUP)
                Input::releaseKey(*k);  // a release always goes through, so nothing sticks
            return;
        }
        case SDL_MOUSEMOTION:
            Input::moveMouse({float(e.motion.x), flipY(e.motion.y)});
            // The finger moves only while the left button is down; otherwise the motion is plain
            // mouse movement.
            if (touching_) setTouch(int(TouchPhase::Moved), float(e.motion.x), flipY(e.motion.y));
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Input numbers the buttons left 0, right 1, middle 2, whereas SDL counts the middle
            // one before the right. Other buttons get -1 and are ignored.
            int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                    : e.button.button == SDL_BUTTON_RIGHT  ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                           : -1;
            if (b < 0) return;
            // The position goes first, so that the press or release happens at the event's own
            // point and not at the last reported motion.
            Input::moveMouse({float(e.button.x), flipY(e.button.y)});
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            down ? Input::pressMouse(b) : Input::releaseMouse(b);
            if (b == 0) {
                touching_ = down;
                setTouch(int(down ? TouchPhase::Began : TouchPhase::Ended), float(e.button.x),
                         flipY(e.button.y));
            }
            return;
        }
        case SDL_MOUSEWHEEL:
            Input::scroll({float(e.wheel.x), float(e.wheel.y)});
            return;
        case SDL_CONTROLLERDEVICEADDED:
            // In an added event, which is a device index, but in a removed event it is an instance
            // id. The instance id is therefore looked up now and stored, to find the pad again
            // when it goes.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
                open_.push_back({SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)), c});
            return;
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = std::find_if(open_.begin(), open_.end(),
                                   [&](const Pad& p) { return p.id == e.cdevice.which; });
            // A pad that failed to open was never stored, so its removal finds nothing here and
            // changes nothing.
            if (it != open_.end()) {
                SDL_GameControllerClose(it->controller);
                open_.erase(it);
                // What is held is not recorded by pad, so everything is let go, keys and mouse
                // included; otherwise a button held as the pad was unplugged could stay down.
                releaseAll();
            }
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto k = keyFromControllerButton(e.cbutton.button))
                e.type == SDL_CONTROLLERBUTTONDOWN ? Input::pressKey(*k) : Input::releaseKey(*k);
            return;
        case SDL_CONTROLLERAXISMOTION: {
            // SDL's range is lopsided, -32768 to 32767. Dividing by 32767 makes full right exactly
            // 1, and the clamp brings the other end, about -1.00003, back to -1.
            float v = std::max(float(e.caxis.value) / 32767.0f, -1.0f);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    Input::setGamepadAxis(GamepadAxis::LeftX, v);
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:
                    // SDL counts a stick pushed down as positive; the sign is turned on both
                    // sticks so that up is positive.
                    Input::setGamepadAxis(GamepadAxis::LeftY, -v);
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTX:
                    Input::setGamepadAxis(GamepadAxis::RightX, v);
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTY:
                    Input::setGamepadAxis(GamepadAxis::RightY, -v);
                    break;
                // SDL reports triggers from 0 to 32767, so these run from 0 to 1 and need no
                // change of sign.
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    Input::setGamepadAxis(GamepadAxis::LeftTrigger, v);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    Input::setGamepadAxis(GamepadAxis::RightTrigger, v);
                    break;
                default:
                    break;
            }
            return;
        }
        default:
            return;
    }
}

void Feed::releaseAll() {
    // The enum also holds the mouse and gamepad buttons, so this one loop covers them along with
    // the keyboard. Only keys that read as down get a release.
    for (size_t i = 0; i < kKeyCodeCount; ++i)
        if (Input::GetKey(KeyCode(i))) Input::releaseKey(KeyCode(i));
    for (int a = 0; a < kGamepadAxisCount; ++a) Input::setGamepadAxis(GamepadAxis(a), 0);
    // The touch ends as Canceled, not Ended, so it can be told apart from a finger lifted on
    // purpose. Passing the stored position back gives it a movement of zero.
    if (touching_) {
        touching_ = false;
        setTouch(int(TouchPhase::Canceled), lastX_, lastY_);
    }
}

}  // namespace eng::sdl_input
