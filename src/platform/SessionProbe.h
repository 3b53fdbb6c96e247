// SPDX-License-Identifier: MIT
#pragma once

// The real answers to the backend choice's questions.
// Implemented: before GTK starts, whether the compositor at WAYLAND_DISPLAY
// takes a connection (kept for the display driver); once GTK has started,
// the globals GDK's own connection was told of, among the backends' signs
// (nullopt where GDK opened no Wayland display); a name's owner on the
// session bus named by DBUS_SESSION_BUS_ADDRESS or found at
// $XDG_RUNTIME_DIR/bus.
// Not yet: a bus reached only by autolaunching one (none is started for the
// question: it would outlive the kiosk).

#include "platform/BackendChoice.h"

namespace tollaven {

// Asks GDK: only once GTK has started.
SessionProbe RealSessionProbe();

// Whether the compositor at WAYLAND_DISPLAY takes a connection, which is
// kept for the display driver (KWin reads the executable of every client
// that connects).
bool CompositorTakesConnection();

}  // namespace tollaven
