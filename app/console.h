#pragma once
// The console: one command table for scripts (--exec), tests and the in-game console.
// Targets are written TYPE.NAME with the registered names (objects also by type or tag), so
// scripts do not depend on how a scene names its objects. The commands are registered beside
// what they drive (platform/core/commands.h); this file holds the parser, the target lookup
// and the generic commands.
#include <cstddef>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/commands.h"
#include "platform/core/events.h"

namespace eng {
class Component;
class GameObject;
struct TypeInfo;
}  // namespace eng

namespace gearloft {

using Token = eng::CommandWord;

struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Splits a line into words: blanks separate, `#` outside quotes ends the line, "..." holds
// spaces with \" and \\ inside. Throws ParseError for an open quote or a bad escape.
std::vector<Token> tokenize(std::string_view line);

// A word as an operation's argument, read by the rule for its type (a quoted word is text);
// nullopt with why set when it is no such value. An object cannot be written as a word.
std::optional<eng::Arg> argFromWord(const Token& word, eng::ArgKind kind, std::string& why);

class Console : private eng::CommandContext {
public:
    using Result = eng::CommandResult;
    static constexpr int kOk = Result::kOk, kFailed = Result::kFailed, kError = Result::kError;
    static Result ok(std::string output = {}) { return Result::ok(std::move(output)); }
    static Result failed(std::string found) { return Result::failed(std::move(found)); }
    static Result error(std::string why) { return Result::error(std::move(why)); }

    // The most a single `wait` or `frames` line may ask for (one hour of frames); beyond it
    // the line is refused, since a typo such as 1e30 would otherwise never return.
    static constexpr double kMaxWaitSeconds = 3600;
    static constexpr int kMaxFrames = 216000;
    // Longer than any real TYPE.REF...FIELD chain.
    static constexpr std::size_t kMaxTargetLength = 256;

    // Script output (failures, prints, the closing tally) goes to out.
    explicit Console(std::ostream& out = std::cout);

    Result execute(std::string_view line);
    // 0 when every line ran and every expect held, 1 at the first failed expect, 2 at the
    // first line that cannot run (or an unreadable file).
    int runScript(const std::string& path);
    int runScript(std::istream& in, const std::string& label);

    // Every command and expect, as `help` prints them.
    static std::string help();

    // How `wait`, `frames` and `key tap` pass time: frames of 1/60 s of the engine's loop,
    // unless replaced (a fuzzer counts them instead, so a long legal wait is not a hang).
    using FrameRunner = std::function<void(int frames)>;
    void setFrameRunner(FrameRunner run) { runFrames_ = std::move(run); }

    // The component a script means by a type: the one its static instance field names when
    // set, else the first live one (active scene first, then objects kept across loads).
    // allowInactive: fall back to the first one on an inactive object when none is live.
    static eng::Component* resolve(const eng::TypeInfo& type, bool allowInactive);

private:
    // The entry a line names and where its arguments start; sets why when there is none.
    const eng::CommandInfo* lookup(const std::vector<Token>& words, std::size_t& argsFrom,
                                   std::string& why) const;
    Result run(const std::vector<Token>& words, bool* isExpect = nullptr);
    void runFrames(int frames) override { runFrames_(frames); }
    eng::GameObject* object(const Token& word, std::string& why) override;

    std::ostream& out_;
    FrameRunner runFrames_;
};

}  // namespace gearloft
