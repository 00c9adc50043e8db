// Console commands of a windowed run: `screenshot FILE` writes the window as a PNG, and
// `pointer` sends mouse events through SDL's queue, so a script clicks where a player would.
#include <SDL.h>
#include <fmt/format.h>

#include "platform/core/commands.h"
#include "platform/core/reflection.h"
#include "platform/window/window.h"

namespace gearloft {
namespace {

using eng::CommandArgs;
using Result = eng::CommandResult;

void pushButton(Uint32 type, int x, int y) {
    // Zeroing the event gives the fields not set below, the window id among them, a defined value.
    // SDL_PushEvent copies the event into the queue, so a local is enough.
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    // The state repeats what the type says; the two have to agree for code that reads either one.
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void pushMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

Result screenshotCommand(const CommandArgs& a) {
    if (a.size() != 1) return Result::usage("screenshot FILE");
    auto* w = eng::Window::current();
    if (!w) return Result::error("no window in this run");
    std::string why;
    // The window fills in the reason when it cannot write the file, and the reply puts it after
    // the quoted path.
    if (!w->screenshot(a[0], why)) return Result::error(fmt::format("\"{}\": {}", a[0], why));
    return Result::ok();
}

// Word count and coordinates are checked before the window, so a bad point gets the same reply in
// a headless run. The verb is looked at last: without a window, an unknown one reports the missing
// window.
Result pointerCommand(const CommandArgs& a) {
    constexpr std::string_view usage = "pointer move|down|up|click X Y";
    if (a.size() != 3) return Result::usage(usage);
    auto x = eng::fromText<int>(a[1]), y = eng::fromText<int>(a[2]);
    if (!x || !y) return Result::error(fmt::format("bad point \"{} {}\"", a[1], a[2]));
    if (!eng::Window::current()) return Result::error("no window in this run");
    const std::string& how = a[0];
    if (how == "move") {
        pushMotion(*x, *y);
    } else if (how == "down") {
        pushButton(SDL_MOUSEBUTTONDOWN, *x, *y);
    } else if (how == "up") {
        pushButton(SDL_MOUSEBUTTONUP, *x, *y);
    } else if (how == "click") {
        // The queue keeps this order, so the pointer has moved to the point before the press and
        // release arrive there.
        pushMotion(*x, *y);
        pushButton(SDL_MOUSEBUTTONDOWN, *x, *y);
        pushButton(SDL_MOUSEBUTTONUP, *x, *y);
    } else {
        return Result::usage(usage);
    }
    return Result::ok();
}

}  // namespace

REGISTER_COMMAND("screenshot", "FILE: write the window's last frame as a PNG", screenshotCommand);
REGISTER_COMMAND("pointer",
                 "move|down|up|click X Y: the mouse at window pixels from the top left, read "
                 "next frame",
                 pointerCommand);

}  // namespace gearloft
