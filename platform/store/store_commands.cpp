// The console's commands on the settings store: write a value, wipe it all, expect a value.
#include <fmt/format.h>

#include "platform/core/commands.h"
#include "platform/core/reflection.h"
#include "platform/store/settings_store.h"

namespace eng {
namespace {

constexpr std::string_view kPrefUsage = "pref set int|float|string KEY VALUE | pref deleteall";
constexpr std::string_view kExpectPrefUsage = "expect pref int|float|string KEY VALUE";

CommandResult prefCommand(const CommandArgs& a) {
    // Matches only with no further words: "pref deleteall now" has two arguments and falls through
    // to the usage reply, so nothing is wiped.
    if (a.size() == 1 && a[0] == "deleteall") {
        Prefs().DeleteAll();
        return CommandResult::ok();
    }
    // The count is checked before a[1] to a[3] are read.
    if (a.size() != 4 || a[0] != "set") return CommandResult::usage(kPrefUsage);
    const std::string &type = a[1], &key = a[2], &value = a[3];
    if (type == "int") {
        auto v = fromText<int>(value);
        // The text is parsed before the store is touched, so a value that does not parse leaves
        // the key as it was.
        if (!v) return CommandResult::error(fmt::format("\"{}\" is not an int", value));
        Prefs().SetInt(key, *v);
    } else if (type == "float") {
        auto v = fromText<float>(value);
        if (!v) return CommandResult::error(fmt::format("\"{}\" is not a number", value));
        Prefs().SetFloat(key, *v);
    } else if (type == "string") {
        Prefs().SetString(key, value);
    } else {
        return CommandResult::usage(kPrefUsage);
    }
    // The write is in memory at this point; a later commit() of the store hands it to the disk.
    return CommandResult::ok();
}

// Read with the default 0, 0.0 or "", so a missing key and another type's key read alike.
CommandResult expectPref(const CommandArgs& a) {
    // The words of the registered name are not among the arguments: for "expect pref int coins 5",
    // a[0] is "int".
    if (a.size() != 3) return CommandResult::usage(kExpectPrefUsage);
    const std::string &type = a[0], &key = a[1], &want = a[2];
    if (type == "int") {
        auto w = fromText<int>(want);
        // Unreadable expected text is an error in the command itself, kept apart from failed(),
        // which reports the value found.
        if (!w) return CommandResult::error(fmt::format("\"{}\" is not an int", want));
        int v = Prefs().GetInt(key, 0);
        return v == *w ? CommandResult::ok() : CommandResult::failed(toText(v));
    }
    if (type == "float") {
        auto w = fromText<float>(want);
        if (!w) return CommandResult::error(fmt::format("\"{}\" is not a number", want));
        float v = Prefs().GetFloat(key, 0.0f);
        // Floats go through nearlyEqual, not ==, so a small rounding difference from the typed
        // text need not fail.
        return nearlyEqual(v, *w) ? CommandResult::ok() : CommandResult::failed(toText(v));
    }
    if (type == "string") {
        std::string v = Prefs().GetString(key, "");
        return v == want ? CommandResult::ok() : CommandResult::failed(quotedWord(v));
    }
    return CommandResult::usage(kExpectPrefUsage);
}

}  // namespace

REGISTER_COMMAND("pref", "set int|float|string KEY VALUE, or deleteall", prefCommand);
REGISTER_EXPECT("expect pref",
                "int|float|string KEY VALUE: the stored value (default 0, 0.0 or \"\")",
                expectPref);

}  // namespace eng
