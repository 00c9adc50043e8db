#pragma once
// Per-frame input state. Whatever feeds input (the console, tests, later the window) only
// queues events; the frame loop's input phase turns them into this frame's state, so every
// Update of one frame sees the same keys.
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/bindings.h"
#include "platform/input/key_code.h"

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
    float deltaTime = 0;  // seconds since the finger last changed, as the feed reports it
};

class Input {
public:
    // Game side. Read them on the main thread.
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // 0 left, 1 right, 2 middle; the same state as KeyCode::Mouse0..Mouse2.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 mousePosition();
    static Vector2 mouseDelta();
    static Vector2 mouseScrollDelta();
    static int touchCount();
    // Throws std::out_of_range for an index outside [0, touchCount()).
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    // Named axes in [-1, 1] and buttons, from their keys (the list is in input.cpp and the
    // README) together with what a feed holds: a held axis value adds to the keys' and the
    // sum is clamped. An unknown name reads as 0 or released, with one warning per name.
    static float GetAxis(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    // GetButtonDown that takes the press: whoever reads it after this frame (the button, its
    // keys, and every button sharing one of them) sees no press. A panel that a key dismisses
    // takes it, so the world behind does not act on it too.
    static bool takeButtonDown(std::string_view name);
    static const std::vector<std::string_view>& axisNames();
    // Something read Horizontal or Vertical this frame or the last: the game is walking or
    // driving with them, so the arrow keys are its, not the menus'.
    static bool movementAxesRead();
    static const std::vector<std::string_view>& buttonNames();

    // Feed side: safe from any thread; takes effect at the next beginFrame().
    static void pressKey(KeyCode key);
    static void releaseKey(KeyCode key);
    static void pressMouse(int button);
    static void releaseMouse(int button);
    static void moveMouse(Vector2 position);
    static void scroll(Vector2 delta);
    // A snapshot of the fingers on the screen. Without a new one, the next frame carries the
    // fingers on as Stationary and drops those that had Ended or were Canceled.
    static void setTouches(std::vector<Touch> touches);
    // Holds an axis at a value (clamped to [-1, 1]) until released, or a button down until
    // released, as the console, the touch controls and tests do. False, and nothing queued,
    // for an unknown name or a value that is not a number.
    static bool holdAxis(std::string_view name, float value);
    static bool releaseAxis(std::string_view name);
    static bool pressButton(std::string_view name);
    static bool releaseButton(std::string_view name);

    // Gamepad sticks and triggers, fed like keys (its buttons are keys too: GamepadA...).
    static void setGamepadAxis(GamepadAxis axis, float value);  // clamped to [-1, 1]
    static float GetGamepadAxis(GamepadAxis axis);
    // A stick at rest never reads exactly 0; below this it counts as at rest.
    static constexpr float kStickDeadZone = 0.15f;

    // What drives the named axes and buttons; entries name the list's axes and buttons, others
    // are ignored. Takes effect at the next frame.
    static const Bindings& bindings();
    static void setBindings(const Bindings& b);
    // The built-in bindings: the list's keys with the gamepad's defaults.
    static Bindings defaultBindings();

    // The frame loop's input phase, once per frame.
    static void beginFrame();
    // Everything released and forgotten, queues emptied.
    static void reset();
};

}  // namespace eng
