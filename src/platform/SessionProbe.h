// SPDX-License-Identifier: MIT
#pragma once

// The real answers to the backend choice's questions.
// Implemented: the globals of the compositor at WAYLAND_DISPLAY (one round
// trip on a connection of its own); a name's owner on the session bus named
// by DBUS_SESSION_BUS_ADDRESS or found at $XDG_RUNTIME_DIR/bus.
// Not yet: a bus reached only by autolaunching one (none is started for the
// question: it would outlive the kiosk).

#include "platform/BackendChoice.h"

namespace tollaven {

SessionProbe RealSessionProbe();

}  // namespace tollaven
