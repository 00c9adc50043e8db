#pragma once
// When the X server goes away, Xlib calls exit() from inside whatever call found it gone, and
// the static destructors then take the scenes down in no safe order. The watch ends the run
// through the runtime's own shutdown instead: progress saved, one line to say why, status 1.

namespace eng {

// Takes over Xlib's I/O error handler while SDL draws on X11; elsewhere does nothing.
void watchDisplay();
// Gives the handler back, as it was before watchDisplay.
void unwatchDisplay();

}  // namespace eng
