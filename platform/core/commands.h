#pragma once
// The console's command table. Each subsystem registers its own commands and expects beside
// its code (REGISTER_COMMAND, REGISTER_EXPECT); the console in app/ parses a line, finds its
// entry here and runs it. An entry's name is the words a script starts the line with:
// "pref", "expect pref", "ads expect".
#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace eng {

class GameObject;

// One word of a console line. Quoted words keep their quotes' meaning: `call X.Op "5"` passes
// the text 5, `call X.Op 5` the number.
struct CommandWord {
    std::string text;
    bool quoted = false;
    bool operator==(const CommandWord&) const = default;
};

// The words after a command's name.
class CommandArgs {
public:
    CommandArgs() = default;
    explicit CommandArgs(std::vector<CommandWord> words) : words_(std::move(words)) {}
    std::size_t size() const { return words_.size(); }
    bool empty() const { return words_.empty(); }
    const std::string& operator[](std::size_t i) const { return words_.at(i).text; }
    const CommandWord& word(std::size_t i) const { return words_.at(i); }
    // The words from `from` on, joined by single blanks, so an unquoted message reads whole.
    std::string joinedFrom(std::size_t from) const;

private:
    std::vector<CommandWord> words_;
};

// status: 0 done (message: any output), 1 a failed expect (message: "found ..."), 2 a line
// that cannot run: bad syntax, unknown command, missing target (message: why).
struct CommandResult {
    int status = 0;
    std::string message;

    static constexpr int kOk = 0, kFailed = 1, kError = 2;
    static CommandResult ok(std::string output = {}) { return {kOk, std::move(output)}; }
    static CommandResult failed(std::string found) {
        return {kFailed, "found " + std::move(found)};
    }
    static CommandResult error(std::string why) { return {kError, std::move(why)}; }
    static CommandResult usage(std::string_view syntax) {
        return error("usage: " + std::string(syntax));
    }
    // An expect on a flag: holds, or says what was found.
    static CommandResult expectFlag(std::string_view what, bool actual, bool wanted);
};

// What a command may ask of the console that runs it.
class CommandContext {
public:
    virtual ~CommandContext() = default;
    // Passes time as `wait` and `frames` do: frames of 1/60 s, unless the console counts
    // them instead (a fuzzer does, so a long legal wait is not a hang).
    virtual void runFrames(int frames) = 0;
    // The object a target word names: TYPE (the object of that type's live component),
    // TYPE.FIELD (the object a reference field points at) or tag:TAG (the first active object
    // with that tag); each falls back to a hidden one when none is live. Null, with why set,
    // when there is none.
    virtual GameObject* object(const CommandWord& word, std::string& why) = 0;
};

// A count a script gives: an int of 0 or more, read as every int is.
std::optional<int> countFromText(std::string_view s);
// A text written back in console syntax, so a finding can be pasted into a script.
std::string quotedWord(std::string_view s);
// Expects compare floats within this much.
inline constexpr double kExpectTolerance = 1e-4;
inline bool nearlyEqual(double a, double b) { return std::fabs(a - b) <= kExpectTolerance; }

using CommandHandler = std::function<CommandResult(CommandContext&, const CommandArgs&)>;

// Most commands need nothing of the console: they take the words alone.
template <class F>
CommandHandler commandHandler(F f) {
    if constexpr (std::is_invocable_v<F&, CommandContext&, const CommandArgs&>)
        return f;
    else
        return [f](CommandContext&, const CommandArgs& a) { return f(a); };
}

struct CommandInfo {
    std::string name;  // the leading words: "pref", "expect pref", "ads expect"
    std::string help;  // the syntax after the name, and what it does
    CommandHandler run;
    bool expect = false;  // a check: scripts count it when it holds
};

class Commands {
public:
    // A name already taken, one that is not one or two words, or an expect's without the
    // word "expect" (or another's with it) is a logic_error.
    static bool add(CommandInfo info);
    static const CommandInfo* find(std::string_view name);
    // Sorted by name.
    static std::vector<const CommandInfo*> all();
};

}  // namespace eng

#define GL_COMMAND_CONCAT_(a, b) a##b
#define GL_COMMAND_CONCAT(a, b) GL_COMMAND_CONCAT_(a, b)
// One registration per command, beside the code it drives:
//   REGISTER_COMMAND("pref", "set int|float|string KEY VALUE, or deleteall", prefCommand);
#define REGISTER_COMMAND(NAME, HELP, HANDLER)                                        \
    [[maybe_unused]] static const bool GL_COMMAND_CONCAT(gl_command_, __COUNTER__) = \
        ::eng::Commands::add({NAME, HELP, ::eng::commandHandler(HANDLER), false})
// A check, counted by scripts: "expect pref" for `expect pref ...`, "ads expect" for
// `ads expect ...`. The handler returns CommandResult::failed when it does not hold.
#define REGISTER_EXPECT(NAME, HELP, HANDLER)                                         \
    [[maybe_unused]] static const bool GL_COMMAND_CONCAT(gl_command_, __COUNTER__) = \
        ::eng::Commands::add({NAME, HELP, ::eng::commandHandler(HANDLER), true})
