// SPDX-License-Identifier: MIT
#pragma once

// KeepAwake on Wayland through idle-inhibit-unstable-v1: an idle inhibitor
// on the kiosk window's own surface, made on the window's own connection
// (GDK's), on an event queue of its own so GDK's dispatching never sees it.
//
// Implemented:
//   - while the inhibitor lives and the window is shown, the compositor
//     treats the seat as busy: its own blanking and idle clients (swayidle)
//     wait; the inhibitor dies with the connection, however the program
//     ended, and the compositor's idle timeout counts afresh from then;
//     nothing of the compositor's settings is touched;
//   - a compositor without the protocol (weston 10, phoc 0.24, Mutter):
//     says so once on standard error and holds nothing; never fatal.
// Not yet:
//   - GNOME's own way (the session manager's inhibitor over D-Bus), for
//     Mutter, which offers no such protocol.

#include <gtk/gtk.h>

#include <memory>

#include "display/KeepAwake.h"

struct wl_display;
struct wl_surface;

namespace tollaven {

class IdleInhibitKeepAwake final : public KeepAwake {
 public:
  // `surface` belongs to `display`'s connection and outlives this object.
  IdleInhibitKeepAwake(wl_display* display, wl_surface* surface);
  ~IdleInhibitKeepAwake() override;
  IdleInhibitKeepAwake(const IdleInhibitKeepAwake&) = delete;
  IdleInhibitKeepAwake& operator=(const IdleInhibitKeepAwake&) = delete;

  // For a mapped GTK window on GDK's Wayland backend.
  static std::unique_ptr<KeepAwake> ForWindow(GtkWindow* window);

  bool Holding() const override;

 private:
  struct Objects;

  std::unique_ptr<Objects> objects_;
};

}  // namespace tollaven
