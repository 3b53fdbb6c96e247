// SPDX-License-Identifier: MIT
#pragma once

// A question, not a handler: whether Escape is already held down on X11,
// asked of the server (XQueryKeymap), for the window key state when the
// kiosk gains the focus: X reports no press for a key that went down while
// another window had it. What Escape does is the window logic's (window/).
// Implemented: every keycode the keyboard map gives Escape; false for a
// display that is not X11's.
// Not yet: a keyboard map changed while the window has the focus is read
// at the next focus change only.

#include <gtk/gtk.h>

namespace tollaven {

bool XQueryEscapeHeld(GtkWindow* window);

}  // namespace tollaven
