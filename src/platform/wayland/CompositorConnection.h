// SPDX-License-Identifier: MIT
#pragma once

// Connections of the kiosk's own to the session's compositor
// (WAYLAND_DISPLAY), beside GDK's. KWin reads the whole executable of every
// client that connects (about 12 ms for the kiosk's), so the connection the
// backend's sign was read on is not closed but handed to the display driver,
// which connects next.
// Implemented: one connection kept (KeepCompositorConnection) and given to
// the next ConnectToCompositor for the session's compositor; any other call
// connects anew, and a connection to a socket its caller names (the tests')
// is always new. Each connection has one owner: a protocol object destroyed
// while the compositor still sends it new objects leaves the connection
// unusable to whoever else dispatches it.
// The primary display's reader asks the display driver itself (Backend.h's
// LiveDriver), so it needs no connection of its own while the driver lives.
// Not yet: nothing known.

#include <wayland-client.h>

#include "platform/wayland/Owned.h"

namespace tollaven {

using CompositorConnection = Owned<wl_display, wl_display_disconnect>;

// The session's compositor when `socket` is null (the kept connection, if
// any), else the compositor at `socket`, as wl_display_connect takes it;
// null when it cannot be reached.
CompositorConnection ConnectToCompositor(const char* socket);

// Keeps a connection to the session's compositor, whose own objects are
// all destroyed, for the next ConnectToCompositor(nullptr).
void KeepCompositorConnection(CompositorConnection connection);

// Closes the kept connection, if no one took it.
void ForgetKeptCompositorConnection();

}  // namespace tollaven
