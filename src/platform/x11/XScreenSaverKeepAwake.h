// SPDX-License-Identifier: MIT
#pragma once

// KeepAwake on X11 through the MIT-SCREEN-SAVER extension (1.1), on an Xlib
// connection of its own; no toolkit.
//
// Implemented:
//   - the screen saver suspended (XScreenSaverSuspend) for the object's
//     life: the server arms neither the screen saver's nor DPMS's timeouts,
//     which share one timer; the server lifts the suspension when the
//     connection closes, however the program ended, and starts counting idle
//     time afresh then, so the operator's timeouts apply again from that
//     moment; their values (`xset q`) are never touched;
//   - a screen saver already on when the kiosk starts is turned off
//     (XResetScreenSaver), and a monitor DPMS has put to sleep is woken
//     (DPMSForceLevel on), so the page is seen from the start;
//   - a server without the extension: says so once on standard error and
//     holds nothing; never fatal, X errors trapped.
// Not yet:
//   - screen savers and power managers that keep idle timers of their own
//     (xscreensaver, a desktop's power manager); they are asked over D-Bus,
//     where they listen at all.

#include <memory>

#include "display/KeepAwake.h"

struct _XDisplay;

namespace tollaven {

class XScreenSaverKeepAwake final : public KeepAwake {
 public:
  // Connects to displayName, or to $DISPLAY when null.
  explicit XScreenSaverKeepAwake(const char* displayName = nullptr);
  ~XScreenSaverKeepAwake() override;
  XScreenSaverKeepAwake(const XScreenSaverKeepAwake&) = delete;
  XScreenSaverKeepAwake& operator=(const XScreenSaverKeepAwake&) = delete;

  bool Holding() const override { return holding_; }

 private:
  struct DisplayCloser {
    void operator()(_XDisplay* display) const;
  };

  std::unique_ptr<_XDisplay, DisplayCloser> display_;
  bool holding_ = false;
};

}  // namespace tollaven
