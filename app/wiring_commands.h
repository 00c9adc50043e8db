#pragma once
// Console commands that go through a scene's wiring instead of around it: `press` taps the
// button on screen whose click calls an operation, so a script also finds out when a button
// is missing, hidden or wired to the wrong handler.
#include "app/console.h"

namespace gearloft {

void registerWiringCommands(Console& console);

}  // namespace gearloft
