// SPDX-License-Identifier: MIT
#pragma once

// KeepAwake on GNOME, whose compositor (Mutter) offers no idle-inhibit
// protocol: an inhibitor of the session manager's
// (org.gnome.SessionManager.Inhibit with the idle flag), which GNOME Shell's
// screen shield and the power plugin's dimming, blanking and idle suspend
// all consult. Over GIO's GDBus; no GTK.
//
// Implemented:
//   - one idle inhibitor for the object's life, asked for on the given bus
//     connection; the session manager drops it when that connection closes,
//     however the program ended (it watches the caller's bus name), and
//     then goes idle after its own timeouts, counted from the last input;
//   - no session manager on the bus (a bare Mutter, no gnome-session):
//     nothing blanks there by idleness, so nothing is said; a session
//     manager that refuses: one line on standard error. Never fatal.
// Not yet:
//   - the desktop portal's Inhibit (org.freedesktop.portal.Inhibit), which a
//     sandboxed kiosk would need.

#include <gio/gio.h>

#include <cstdint>

#include "display/KeepAwake.h"

namespace tollaven {

class GnomeSessionKeepAwake final : public KeepAwake {
 public:
  // `connection` (a reference is taken) is the session bus, null for none.
  explicit GnomeSessionKeepAwake(GDBusConnection* connection);
  ~GnomeSessionKeepAwake() override;
  GnomeSessionKeepAwake(const GnomeSessionKeepAwake&) = delete;
  GnomeSessionKeepAwake& operator=(const GnomeSessionKeepAwake&) = delete;

  bool Holding() const override { return cookie_ != 0; }

 private:
  GDBusConnection* connection_ = nullptr;
  std::uint32_t cookie_ = 0;
};

}  // namespace tollaven
