/*
 * Converts between the bindings JSON and the Bindings struct, and supplies the gamepad half of the
 * defaults. applyBindingsFile walks the parsed document and hands each list to readKeys or
 * readPads, which report a bare problem that it prefixes with the place, such as
 * "axes.Vertical.negative". All edits go to a copy that replaces the caller's bindings in the last
 * step. bindingsJson goes the other way and writes the same shape, with gamepad axis names taken
 * from the one table both directions share.
 */
#include "platform/input/bindings.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/core/json_file.h"

namespace eng {
namespace {

using nlohmann::json;

// Indexed by the enum's value, so the order must be that of GamepadAxis; a swapped pair would make
// files and sticks disagree without an error.
constexpr std::string_view kPadAxisNames[kGamepadAxisCount] = {
    "LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"};

// Collects into a local list and moves it to out at the end, so a bad entry leaves out as it was.
// An empty list is valid and unbinds.
bool readKeys(const json& j, std::vector<KeyCode>& out, std::string& why) {
    if (!j.is_array()) {
        why = "expected a list of key names";
        return false;
    }
    std::vector<KeyCode> keys;
    for (auto& k : j) {
        auto code = k.is_string() ? keyCodeFromName(k.get<std::string>()) : std::nullopt;
        // None is refused even if the name lookup yields it: it stands for no key, and input.cpp
        // keeps no state for it.
        if (!code || *code == KeyCode::None) {
            // dump() prints the entry as JSON, so a string shows in quotes and a stray number can
            // still be shown.
            why = fmt::format("unknown key {}", k.dump());
            return false;
        }
        keys.push_back(*code);
    }
    out = std::move(keys);
    return true;
}

bool readPads(const json& j, std::vector<PadAxis>& out, std::string& why) {
    if (!j.is_array()) {
        why = "expected a list of gamepad axis names";
        return false;
    }
    std::vector<PadAxis> pads;
    for (auto& k : j) {
        std::string name = k.is_string() ? k.get<std::string>() : "";
        float sign = 1;
        // One minus is taken off: "-LeftTrigger" becomes LeftTrigger with sign -1, while "--LeftX"
        // leaves "-LeftX", which no axis matches.
        if (!name.empty() && name[0] == '-') {
            sign = -1;
            name.erase(0, 1);
        }
        auto axis = gamepadAxisFromName(name);
        if (!axis) {
            why = fmt::format("unknown gamepad axis {}", k.dump());
            return false;
        }
        pads.push_back({*axis, sign});
    }
    out = std::move(pads);
    return true;
}

// The pointer goes into the vector and holds until the list grows; applyBindingsFile changes
// entries in place and adds none.
template <class T>
T* named(std::vector<T>& list, const std::string& name) {
    for (auto& e : list)
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace

std::optional<GamepadAxis> gamepadAxisFromName(std::string_view name) {
    for (int i = 0; i < kGamepadAxisCount; ++i)
        if (kPadAxisNames[i] == name) return GamepadAxis(i);
    return std::nullopt;
}

// A value outside the enum gives an empty view instead of reading past the table.
std::string_view gamepadAxisName(GamepadAxis a) {
    auto i = static_cast<int>(a);
    return i >= 0 && i < kGamepadAxisCount ? kPadAxisNames[i] : std::string_view{};
}

// Left stick walks, steers, rides and flies; the triggers are throttle and brake; the right
// stick lifts the helicopter.
std::vector<PadAxis> defaultGamepadAxes(std::string_view axis) {
    if (axis == "Horizontal") return {{GamepadAxis::LeftX, 1}};
    if (axis == "Lift") return {{GamepadAxis::RightY, 1}};
    // updateNamed adds the three sources, so right trigger 0.8 with left trigger 0.3 gives 0.8 -
    // 0.3 = 0.5.
    if (axis == "Vertical")
        return {{GamepadAxis::LeftY, 1},
                {GamepadAxis::RightTrigger, 1},
                {GamepadAxis::LeftTrigger, -1}};
    return {};
}

// Input::defaultBindings appends these to the keyboard keys. Jump and Submit share GamepadA, so
// taking the press of one with takeButtonDown takes the other's too.
std::vector<KeyCode> defaultGamepadButtons(std::string_view button) {
    if (button == "Jump") return {KeyCode::GamepadA};
    if (button == "Handbrake") return {KeyCode::GamepadX};
    if (button == "Nitrous") return {KeyCode::GamepadRightShoulder};
    if (button == "Pause") return {KeyCode::GamepadStart};
    if (button == "Submit") return {KeyCode::GamepadA};
    if (button == "Recover") return {KeyCode::GamepadBack};
    if (button == "Cancel") return {KeyCode::GamepadB};
    if (button == "GetInOut") return {KeyCode::GamepadY};
    return {};
}

bool applyBindingsFile(const std::string& path, Bindings& b, std::string& why) {
    json doc;
    try {
        doc = readJsonObject(path);
    } catch (const JsonError& e) {
        why = e.detail;  // the caller names the file
        return false;
    }
    // Every early return below leaves b untouched, even when earlier sections were already applied
    // to the copy.
    Bindings next = b;
    for (auto& [section, body] : doc.items()) {
        if (section != "axes" && section != "buttons") {
            why = fmt::format("unknown key \"{}\" (axes, buttons)", section);
            return false;
        }
        if (!body.is_object()) {
            why = fmt::format("\"{}\" must be an object of names", section);
            return false;
        }
        for (auto& [name, value] : body.items()) {
            std::string problem;
            if (section == "buttons") {
                ButtonBinding* bb = named(next.buttons, name);
                if (!bb) {
                    why = fmt::format("no input button named \"{}\"", name);
                    return false;
                }
                if (!readKeys(value, bb->keys, problem)) {
                    why = fmt::format("buttons.{}: {}", name, problem);
                    return false;
                }
                continue;
            }
            AxisBinding* ab = named(next.axes, name);
            if (!ab) {
                why = fmt::format("no input axis named \"{}\"", name);
                return false;
            }
            if (!value.is_object()) {
                why =
                    fmt::format("axes.{}: expected an object (negative, positive, gamepad)", name);
                return false;
            }
            // A part that is absent is not visited, so its list keeps what b had.
            for (auto& [part, list] : value.items()) {
                // The last branch uses the comma operator: it sets problem, then yields false, so
                // an unknown part fails through the same path as a bad list.
                bool ok = part == "negative"   ? readKeys(list, ab->negative, problem)
                          : part == "positive" ? readKeys(list, ab->positive, problem)
                          : part == "gamepad"
                              ? readPads(list, ab->gamepad, problem)
                              : (problem = fmt::format("unknown key \"{}\"", part), false);
                if (!ok) {
                    why = fmt::format("axes.{}.{}: {}", name, part, problem);
                    return false;
                }
            }
        }
    }
    b = std::move(next);
    return true;
}

std::string bindingsJson(const Bindings& b) {
    // Both sections exist from the start, so empty bindings still write two objects and not null.
    json doc{{"axes", json::object()}, {"buttons", json::object()}};
    auto names = [](const std::vector<KeyCode>& keys) {
        json out = json::array();
        for (KeyCode k : keys) out.push_back(std::string(keyCodeName(k)));
        return out;
    };
    for (auto& a : b.axes) {
        // Just the direction of sign is written, as a leading "-"; its size has no place in the
        // file.
        json pads = json::array();
        for (auto& p : a.gamepad)
            pads.push_back(std::string(p.sign < 0 ? "-" : "") +
                           std::string(gamepadAxisName(p.axis)));
        doc["axes"][a.name] = {
            {"negative", names(a.negative)}, {"positive", names(a.positive)}, {"gamepad", pads}};
    }
    for (auto& bb : b.buttons) doc["buttons"][bb.name] = names(bb.keys);
    return doc.dump(2);
}

}  // namespace eng
