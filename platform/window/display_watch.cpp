#include "platform/window/display_watch.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <fmt/format.h>

#include <cstring>

#include "platform/runtime.h"
#include "platform/services/display.h"

namespace eng {
namespace {

XIOErrorHandler gPrevious = nullptr;
bool gWatching = false;

// Xlib calls exit() if this returns, so it never does.
extern "C" int onDisplayLost(::Display* d) {
    // The game's own calls into the window go nowhere from here: the connection is dead.
    Screen::setModeSink({});
    const char* name = d ? DisplayString(d) : nullptr;
    Runtime::abandon(1, fmt::format("lost the display \"{}\" (the X server went away); "
                                    "progress is saved and the game ends",
                                    name ? name : ""));
}

}  // namespace

void watchDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (gWatching || !driver || std::strcmp(driver, "x11") != 0) return;
    // After SDL has opened its connection: the handler is the process's, and the last one
    // set is the one Xlib calls.
    gPrevious = XSetIOErrorHandler(onDisplayLost);
    gWatching = true;
}

void unwatchDisplay() {
    if (!gWatching) return;
    XSetIOErrorHandler(gPrevious);
    gPrevious = nullptr;
    gWatching = false;
}

}  // namespace eng
