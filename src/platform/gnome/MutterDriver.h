// SPDX-License-Identifier: MIT
#pragma once

// The display driver over Mutter's org.gnome.Mutter.DisplayConfig (GNOME on
// Wayland), through GIO's GDBus on a session-bus connection of its own,
// acting on the primary display of MonitorModes.h (the first monitor of the
// logical monitor Mutter marks primary).
//
// Implemented:
//   - the monitor's modes in Mutter's order, and the mode in force as
//     GetCurrentState reports it at each read;
//   - a switch to one of them as one ApplyMonitorsConfig that sends every
//     logical monitor again, with the temporary method (kept while Mutter
//     runs, never written to monitors.xml and never asked to be confirmed),
//     or, for a saved change, the persistent one (written to monitors.xml;
//     gnome-shell asks to confirm it and reverts it after 20 s without)
//     (see PlanSwitch), with the serial of the read; it returns once Mutter
//     has answered, within 5 s; AccessDenied (the serial went stale: Mutter
//     read its monitors again) is stale, any other error refused with
//     Mutter's message;
//   - ApplyMonitorsConfigAllowed honoured: where Mutter forbids changes the
//     driver says so, and where Mutter is not on the bus it says that.
// Not yet:
//   - custom sizes: only the modes a monitor lists are offered, also for a
//     virtual or headless monitor;
//   - a mirror whose other monitor lacks the new size: the switch is
//     refused as a whole, and the mirror is not split.

#include <memory>
#include <optional>
#include <utility>

#include "display/DisplayDriver.h"
#include "platform/gnome/MonitorModes.h"

namespace tollaven {

class MutterDriver final : public DisplayDriver {
 public:
  // Connects to the bus at `busAddress` (a D-Bus address), or to the session
  // bus (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus; never one
  // started for the purpose) when null.
  explicit MutterDriver(const char* busAddress = nullptr);
  ~MutterDriver() override;
  MutterDriver(const MutterDriver&) = delete;
  MutterDriver& operator=(const MutterDriver&) = delete;

  std::optional<DisplayReading> Read() override;
  ApplyAnswer Apply(const ModeSwitch& change) override;
  std::optional<Hindrance> WhyNot() override;

 private:
  struct Connection;

  std::unique_ptr<Connection> connection_;
  std::optional<MonitorsState> read_;
};

}  // namespace tollaven
