#pragma once
// Which keys, gamepad buttons and gamepad sticks drive the named axes and buttons. The names
// and their keyboard keys are the list in input.cpp; the gamepad's defaults are here. A player
// rebinds them in bindings.json in the data folder:
//   { "axes":    { "Vertical": { "negative": ["S"], "positive": ["W"],
//                                "gamepad": ["LeftY", "RightTrigger", "-LeftTrigger"] } },
//     "buttons": { "Jump": ["Space", "GamepadA"] } }
// Every key is optional; a name given replaces that list only. Gamepad axes: LeftX, LeftY,
// RightX, RightY (right and up are positive), LeftTrigger, RightTrigger (0 to 1); a leading
// "-" turns one around.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/key_code.h"

namespace eng {

enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };
inline constexpr int kGamepadAxisCount = 6;
std::optional<GamepadAxis> gamepadAxisFromName(std::string_view name);
std::string_view gamepadAxisName(GamepadAxis a);

struct PadAxis {
    GamepadAxis axis = GamepadAxis::LeftX;
    float sign = 1;
};

struct AxisBinding {
    std::string name;
    std::vector<KeyCode> negative, positive;
    std::vector<PadAxis> gamepad;
};

struct ButtonBinding {
    std::string name;
    std::vector<KeyCode> keys;
};

struct Bindings {
    std::vector<AxisBinding> axes;
    std::vector<ButtonBinding> buttons;
};

// Gamepad defaults for a named axis or button (walk, drive, ride, fly, pause, panels).
std::vector<PadAxis> defaultGamepadAxes(std::string_view axis);
std::vector<KeyCode> defaultGamepadButtons(std::string_view button);

// Applies a bindings file over b. False with why (the file is left out whole) when it does not
// parse or names an unknown axis, button, key or gamepad axis.
bool applyBindingsFile(const std::string& path, Bindings& b, std::string& why);
// The bindings as the file writes them.
std::string bindingsJson(const Bindings& b);

}  // namespace eng
