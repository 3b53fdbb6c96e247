// SPDX-License-Identifier: MIT
#pragma once

// What the display server has told GDK and GDK has not yet read, taken in
// now rather than when the main loop next runs, after a mode change the
// kiosk made (DisplayNewsExpected, called before each).
// Implemented: a round trip to the server, then every event GDK has
// received read (which updates its screens and monitors as it goes, the
// news of a mode change among them) and put back in its queue in order, for
// the main loop to handle as usual; nothing where no change was made since
// the news were last taken in (the round trip costs 2 ms on Wayland, more
// on Mutter, which answers at its next frame).
// Not yet: news the server sends after the round trip; a change another
// program made just before (the main loop reads it as it comes).

#include <gdk/gdk.h>

namespace tollaven {

// The kiosk changes the display's mode.
void DisplayNewsExpected();

void TakeInDisplayNews(GdkDisplay* display);

}  // namespace tollaven
