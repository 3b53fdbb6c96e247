// SPDX-License-Identifier: MIT
#pragma once

// DisplaySettings over Mutter's org.gnome.Mutter.DisplayConfig (GNOME on
// Wayland), through GIO's GDBus on a session-bus connection of its own,
// acting on the primary display of MonitorModes.h (the first monitor of the
// logical monitor Mutter marks primary).
//
// Implemented:
//   - the monitor's modes in Mutter's order, and the mode in force as
//     GetCurrentState reports it at each call: size, refresh rounded to
//     whole hertz, 32 bits per pixel;
//   - changing the mode by exact size and rounded refresh, else the nearest
//     refresh of that size, as one ApplyMonitorsConfig with the temporary
//     method (kept while Mutter runs, never written to monitors.xml and
//     never asked to be confirmed) that sends every logical monitor again
//     (see PlanSwitch); sizes the monitor lacks, the mode in force and
//     requests of no size change nothing, and a size the monitor lacks is
//     told to the hooks' noSuchMode;
//   - a serial read just before each apply, and one more try with a fresh
//     one when Mutter answers AccessDenied (the serial went stale); the
//     call returns once Mutter has answered, within 5 s;
//   - ApplyMonitorsConfigAllowed honoured: when Mutter forbids changes, or
//     refuses one, or is not on the bus, nothing changes, and the first
//     change asked for says why once on standard error.
// Not yet:
//   - lasting settings across Mutter restarts (a change lasts while Mutter
//     runs);
//   - following a monitor plugged in between the read and the apply beyond
//     the one retry.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "display/ChangeHooks.h"
#include "display/DisplaySettings.h"
#include "platform/gnome/MonitorModes.h"

namespace tollaven {

class MutterDisplaySettings final : public DisplaySettings {
 public:
  // Connects to the bus at `busAddress` (a D-Bus address), or to the session
  // bus (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus; never one
  // started for the purpose) when null.
  explicit MutterDisplaySettings(const char* busAddress = nullptr);
  ~MutterDisplaySettings() override;
  MutterDisplaySettings(const MutterDisplaySettings&) = delete;
  MutterDisplaySettings& operator=(const MutterDisplaySettings&) = delete;

  // What it calls just before its first real change, and for a request
  // naming a mode the display lacks.
  void SetHooks(ChangeHooks hooks) { hooks_ = std::move(hooks); }

  // Whether DisplayConfig answered on the bus.
  bool Available() const;

  // Where the primary logical monitor's top left corner is in Mutter's
  // layout, read on a connection of its own to the bus found as above;
  // nullopt when Mutter does not answer.
  static std::optional<std::pair<int, int>> PrimaryAt(const char* busAddress = nullptr);

  bool EnumMode(int modeNumber, DevMode& record) override;
  bool CurrentMode(DevMode& record) override;
  void ChangeMode(const DevMode& record, unsigned flags) override;

 private:
  struct Connection;

  void SayOnce(bool& told, const std::string& line);

  std::unique_ptr<Connection> connection_;
  std::optional<MonitorsState> listed_;  // read at mode number 0
  ChangeHooks hooks_;
  bool toldUnavailable_ = false;
  bool toldNotAllowed_ = false;
};

}  // namespace tollaven
