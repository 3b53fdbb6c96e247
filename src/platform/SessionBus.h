// SPDX-License-Identifier: MIT
#pragma once

// The session bus, reached without starting one: GLib would launch a bus on
// an X display that has none, and it would outlive the program.
// Implemented: DBUS_SESSION_BUS_ADDRESS, else the socket $XDG_RUNTIME_DIR/bus.
// Not yet: a bus reached only by autolaunching one.

#include <gio/gio.h>

#include <memory>
#include <string>

namespace tollaven {

struct BusConnectionUnref {
  void operator()(GDBusConnection* connection) const { g_object_unref(connection); }
};
using BusConnection = std::unique_ptr<GDBusConnection, BusConnectionUnref>;

// The session bus's address; empty when none is known.
std::string SessionBusAddress();

// The program's connection to the message bus at `address`, one for every
// caller, made at the first call and again after the bus closed it (not
// GLib's shared one, which would end the process when the bus goes away);
// null when the bus cannot be reached.
BusConnection ConnectToBus(const std::string& address);

}  // namespace tollaven
