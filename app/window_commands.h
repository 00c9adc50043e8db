#pragma once
// Console commands of a windowed run: `screenshot FILE` writes the window as a PNG, and
// `pointer` sends mouse events through SDL's queue, so a script clicks where a player would.
#include "app/console.h"

namespace gearloft {

void registerWindowCommands(Console& console);

}  // namespace gearloft
