// SPDX-License-Identifier: MIT
#pragma once

// What the display server has told GDK and GDK has not yet read, taken in
// now rather than when the main loop next runs.
// Implemented: a round trip to the server, then every event GDK has
// received read (which updates its screens and monitors as it goes, the
// news of a mode change among them) and put back in its queue in order, for
// the main loop to handle as usual.
// Not yet: news the server sends after the round trip.

#include <gdk/gdk.h>

namespace tollaven {

void TakeInDisplayNews(GdkDisplay* display);

}  // namespace tollaven
