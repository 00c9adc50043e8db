#pragma once
// The console: one command table for scripts (--exec), tests and the in-game console.
// Targets are written TYPE.NAME with the registered names, so scripts do not depend on how
// a scene names its objects.
#include <cstddef>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Component;
struct TypeInfo;
}  // namespace eng

namespace gearloft {

// One word of a console line. Quoted words keep their quotes' meaning: `call X.Op "5"` passes
// the text 5, `call X.Op 5` the number.
struct Token {
    std::string text;
    bool quoted = false;
    bool operator==(const Token&) const = default;
};

struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Splits a line into words: blanks separate, `#` outside quotes ends the line, "..." holds
// spaces with \" and \\ inside. Throws ParseError for an open quote or a bad escape.
std::vector<Token> tokenize(std::string_view line);

class Console {
public:
    // status: 0 done (message: any output), 1 a failed expect (message: "found ..."),
    // 2 a line that cannot run: bad syntax, unknown command, missing target (message: why).
    struct Result {
        int status = 0;
        std::string message;
    };
    static constexpr int kOk = 0, kFailed = 1, kError = 2;
    static Result ok(std::string output = {}) { return {kOk, std::move(output)}; }
    static Result failed(std::string found) { return {kFailed, "found " + std::move(found)}; }
    static Result error(std::string why) { return {kError, std::move(why)}; }

    using Command = std::function<Result(const std::vector<std::string>& args)>;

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

    // args are the words after the command name. A name already taken is a logic_error.
    void addCommand(std::string name, Command fn, std::string help);
    // `expect NAME ...`: counted as an expect by scripts; return failed() when it does not hold.
    void addExpect(std::string name, Command fn, std::string help);
    std::string help() const;

    // How `wait`, `frames` and `key tap` pass time: frames of 1/60 s of the engine's loop,
    // unless replaced (a fuzzer counts them instead, so a long legal wait is not a hang).
    using FrameRunner = std::function<void(int frames)>;
    void setFrameRunner(FrameRunner run) { runFrames_ = std::move(run); }

    // The component a script means by a type: the one its static instance field names when
    // set, else the first live one (active scene first, then objects kept across loads).
    // allowInactive: fall back to the first one on an inactive object when none is live.
    static eng::Component* resolve(const eng::TypeInfo& type, bool allowInactive);

private:
    using Handler = std::function<Result(const std::vector<Token>& args)>;
    struct Entry {
        Handler fn;
        std::string help;
    };
    Result run(const std::vector<Token>& words);
    void addBuiltin(std::map<std::string, Entry>& table, std::string name, Handler fn,
                    std::string help);
    void addBuiltins();
    void addBuiltinExpects();

    std::ostream& out_;
    FrameRunner runFrames_;
    std::map<std::string, Entry> commands_;
    std::map<std::string, Entry> expects_;
};

}  // namespace gearloft
