#include "app/window_commands.h"

#include <SDL.h>
#include <fmt/format.h>

#include <charconv>

#include "platform/window/window.h"

namespace gearloft {
namespace {

using Result = Console::Result;

std::optional<int> coordinate(const std::string& s) {
    int v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

void pushButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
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

}  // namespace

void registerWindowCommands(Console& console) {
    console.addCommand(
        "screenshot",
        [](const std::vector<std::string>& a) -> Result {
            if (a.size() != 1) return Console::error("usage: screenshot FILE");
            auto* w = eng::Window::current();
            if (!w) return Console::error("no window in this run");
            std::string why;
            if (!w->screenshot(a[0], why))
                return Console::error(fmt::format("\"{}\": {}", a[0], why));
            return Console::ok();
        },
        "FILE: write the window's last frame as a PNG");

    console.addCommand(
        "pointer",
        [](const std::vector<std::string>& a) -> Result {
            constexpr std::string_view usage = "usage: pointer move|down|up|click X Y";
            if (a.size() != 3) return Console::error(std::string(usage));
            auto x = coordinate(a[1]), y = coordinate(a[2]);
            if (!x || !y) return Console::error(fmt::format("bad point \"{} {}\"", a[1], a[2]));
            if (!eng::Window::current()) return Console::error("no window in this run");
            const std::string& how = a[0];
            if (how == "move") {
                pushMotion(*x, *y);
            } else if (how == "down") {
                pushButton(SDL_MOUSEBUTTONDOWN, *x, *y);
            } else if (how == "up") {
                pushButton(SDL_MOUSEBUTTONUP, *x, *y);
            } else if (how == "click") {
                pushMotion(*x, *y);
                pushButton(SDL_MOUSEBUTTONDOWN, *x, *y);
                pushButton(SDL_MOUSEBUTTONUP, *x, *y);
            } else {
                return Console::error(std::string(usage));
            }
            return Console::ok();
        },
        "move|down|up|click X Y: the mouse at window pixels from the top left, read next frame");
}

}  // namespace gearloft
