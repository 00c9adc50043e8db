// The console's `key` command: presses reach the game as a player's would, at the next frame.
#include <fmt/format.h>

#include "platform/core/commands.h"
#include "platform/input/input.h"

namespace eng {
namespace {

constexpr std::string_view kKeyUsage = "key down|up|tap KEYNAME";

CommandResult keyCommand(CommandContext& console, const CommandArgs& a) {
    if (a.size() != 2) return CommandResult::usage(kKeyUsage);
    auto key = keyCodeFromName(a[1]);
    if (!key || *key == KeyCode::None)
        return CommandResult::error(fmt::format("unknown key \"{}\"", a[1]));
    const std::string& how = a[0];
    if (how == "down") {
        Input::pressKey(*key);
    } else if (how == "up") {
        Input::releaseKey(*key);
    } else if (how == "tap") {
        // Down for exactly one frame, as the quickest press.
        Input::pressKey(*key);
        console.runFrames(1);
        Input::releaseKey(*key);
    } else {
        return CommandResult::usage(kKeyUsage);
    }
    return CommandResult::ok();
}

}  // namespace

REGISTER_COMMAND("key", "down|up|tap KEYNAME: press, release or tap (down for one frame) a key",
                 keyCommand);

}  // namespace eng
