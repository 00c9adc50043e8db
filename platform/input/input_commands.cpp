// The console's input commands: keys, and the named axes and buttons the vehicles and the
// on-foot character read. Everything reaches the game as a player's input would, at the next
// frame.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/commands.h"
#include "platform/core/reflection.h"
#include "platform/input/input.h"

namespace eng {
namespace {

// The commands below hand these back through CommandResult::usage when the argument count is
// wrong, or when a word with fixed choices, such as down, up or tap, is none of them.
constexpr std::string_view kKeyUsage = "key down|up|tap KEYNAME";
constexpr std::string_view kHoldUsage = "hold AXIS VALUE";
constexpr std::string_view kReleaseUsage = "release AXIS|all";
constexpr std::string_view kButtonUsage = "button down|up|tap BUTTON";
constexpr std::string_view kDragUsage = "drag mouse|touch X0 Y0 X1 Y1 [FRAMES]";

// Compares exactly, so case matters.
bool listed(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

CommandResult unknown(const char* what, std::string_view name,
                      const std::vector<std::string_view>& names) {
    return CommandResult::error(
        fmt::format("unknown {} \"{}\": one of {}", what, name, fmt::join(names, ", ")));
}

// down, up, or tap: down for exactly one frame, as the quickest press.
template <class Press, class Release>
CommandResult press(CommandContext& console, std::string_view how, std::string_view usage,
                    Press down, Release up) {
    // Nothing here pairs a down with an up: the press outlives the command until something else
    // releases it.
    if (how == "down") {
        down();
    } else if (how == "up") {
        up();
    } else if (how == "tap") {
        down();
        // The frame has to run between the two calls, or the press and the release would both land
        // before the game had a frame in which to see the input down.
        console.runFrames(1);
        up();
    } else {
        // Neither callback has run at this point, so a mistyped word changes no input.
        return CommandResult::usage(usage);
    }
    return CommandResult::ok();
}

CommandResult keyCommand(CommandContext& console, const CommandArgs& a) {
    if (a.size() != 2) return CommandResult::usage(kKeyUsage);
    // "None" is an enumerator like the others and so has a name of its own, which is why finding a
    // key is not enough. The empty test comes first because *key needs a value.
    auto key = keyCodeFromName(a[1]);
    if (!key || *key == KeyCode::None)
        return CommandResult::error(fmt::format("unknown key \"{}\"", a[1]));
    // The lambdas hold key by reference. That works because press runs them before it returns,
    // even when a tap runs a frame in between.
    return press(
        console, a[0], kKeyUsage, [&] { Input::pressKey(*key); }, [&] { Input::releaseKey(*key); });
}

CommandResult holdCommand(const CommandArgs& a) {
    if (a.size() != 2) return CommandResult::usage(kHoldUsage);
    if (!listed(Input::axisNames(), a[0])) return unknown("axis", a[0], Input::axisNames());
    // Outside -1 to 1 is a slip: the feed would clamp it without a word.
    auto v = fromText<float>(a[1]);
    // Both ends are allowed: -1 and 1 pass, while 1.5 or text that is not a number is refused
    // before the axis is touched.
    if (!v || *v < -1 || *v > 1)
        return CommandResult::error(fmt::format("bad axis value \"{}\": -1 to 1", a[1]));
    Input::holdAxis(a[0], *v);
    return CommandResult::ok();
}

CommandResult releaseCommand(const CommandArgs& a) {
    if (a.size() != 1) return CommandResult::usage(kReleaseUsage);
    if (a[0] == "all") {
        // Goes through every name without asking which are held.
        for (std::string_view axis : Input::axisNames()) Input::releaseAxis(axis);
        for (std::string_view button : Input::buttonNames()) Input::releaseButton(button);
        return CommandResult::ok();
    }
    // A single name can only be an axis here; one button is let go with "button up".
    if (!listed(Input::axisNames(), a[0])) return unknown("axis", a[0], Input::axisNames());
    Input::releaseAxis(a[0]);
    return CommandResult::ok();
}

CommandResult buttonCommand(CommandContext& console, const CommandArgs& a) {
    if (a.size() != 2) return CommandResult::usage(kButtonUsage);
    const std::string& name = a[1];
    if (!listed(Input::buttonNames(), name)) return unknown("button", name, Input::buttonNames());
    return press(
        console, a[0], kButtonUsage, [&] { Input::pressButton(name); },
        [&] { Input::releaseButton(name); });
}

// A press at the first point, moved in even steps to the second, one a frame, then let go:
// with the left mouse button, or with one finger (id 0) as a touch screen reports it.
CommandResult dragCommand(CommandContext& console, const CommandArgs& a) {
    // The device word and four coordinates make 5, the optional FRAMES makes 6. Every argument is
    // checked before the first input goes out, so a bad one never leaves a drag half done with the
    // button or finger down.
    if (a.size() != 5 && a.size() != 6) return CommandResult::usage(kDragUsage);
    const bool touch = a[0] == "touch";
    if (!touch && a[0] != "mouse") return CommandResult::usage(kDragUsage);
    float v[4];
    for (int i = 0; i < 4; ++i) {
        auto f = fromText<float>(a[i + 1]);
        if (!f) return CommandResult::error(fmt::format("bad coordinate \"{}\"", a[i + 1]));
        v[i] = *f;
    }
    int frames = 10;
    if (a.size() == 6) {
        auto n = fromText<int>(a[5]);
        // The lower bound also keeps the division for step away from zero. 3600 frames are one
        // minute at 60 frames a second.
        if (!n || *n < 1 || *n > 3600)
            return CommandResult::error(fmt::format("bad frame count \"{}\": 1 to 3600", a[5]));
        frames = *n;
    }
    const Vector2 from{v[0], v[1]}, to{v[2], v[3]};
    // From (100, 50) to (200, 50) in 4 frames the step is (25, 0), giving x = 125, 150, 175 and
    // then 200.
    const Vector2 step = (to - from) * (1.0f / float(frames));
    constexpr float kFrame = 1 / 60.0f;
    auto finger = [](Vector2 at, Vector2 moved, TouchPhase phase) {
        // The touch reports a fixed sixtieth of a second as its time, however long the frame
        // really took.
        Input::setTouches({Touch{0, at, moved, phase, kFrame}});
    };
    if (touch) {
        finger(from, {}, TouchPhase::Began);
    } else {
        Input::moveMouse(from);
        console.runFrames(1);  // the first report is where the pointer is, not a move
        Input::pressMouse(0);
    }
    // Gives the game one frame with the press still at the starting point, before any movement.
    console.runFrames(1);
    Vector2 at = from;
    for (int i = 1; i <= frames; ++i) {
        // Each point is worked out from the start, not added to the one before, so rounding does
        // not build up; the last is exactly the end point.
        const Vector2 next = i == frames ? to : from + step * float(i);
        if (touch) finger(next, next - at, TouchPhase::Moved);
        else Input::moveMouse(next);
        at = next;
        console.runFrames(1);
    }
    if (touch) finger(to, {}, TouchPhase::Ended);
    else Input::releaseMouse(0);
    // Lets the game see the release before the command returns. With the default 10 moves, a touch
    // drag takes 12 frames and a mouse drag 13.
    console.runFrames(1);
    return CommandResult::ok();
}

}  // namespace

REGISTER_COMMAND("drag",
                 "mouse|touch X0 Y0 X1 Y1 [FRAMES]: press at screen point X0 Y0 (pixels from the "
                 "bottom left), move to X1 Y1 over FRAMES frames (default 10) and let go; mouse "
                 "with its left button, touch with one finger",
                 dragCommand);
REGISTER_COMMAND("key", "down|up|tap KEYNAME: press, release or tap (down for one frame) a key",
                 keyCommand);
// The help takes its names from the same list that holdCommand checks against.
REGISTER_COMMAND("hold",
                 fmt::format("AXIS VALUE: hold an input axis ({}) at VALUE, -1 to 1, until "
                             "released",
                             fmt::join(Input::axisNames(), ", ")),
                 holdCommand);
REGISTER_COMMAND("release",
                 "AXIS|all: let go of a held axis, or of every held axis and button (keys stay)",
                 releaseCommand);
REGISTER_COMMAND("button",
                 fmt::format("down|up|tap BUTTON: press, release or tap (down for one frame) an "
                             "input button ({})",
                             fmt::join(Input::buttonNames(), ", ")),
                 buttonCommand);

}  // namespace eng
