// SPDX-License-Identifier: MIT
#pragma once

// DisplaySettings over wlr-output-management-unstable-v1 (wlroots
// compositors: labwc, sway, wayfire, phoc, ...), on a Wayland connection of
// its own, acting on one head: the primary display of HeadModes.h (the first
// enabled head at the layout's origin, else the first enabled head, in the
// compositor's order).
//
// Implemented:
//   - the head's modes in the compositor's order, and the mode in force as
//     the compositor reports it at each call: size, refresh rounded to whole
//     hertz, 32 bits per pixel;
//   - changing the mode by exact size and rounded refresh, else the nearest
//     refresh of that size; a head without fixed modes (headless, nested)
//     takes the size as a custom mode; sizes a head with fixed modes lacks,
//     and the mode in force, change nothing, and a size the head lacks or
//     cannot take is told to the hooks' noSuchMode;
//   - one configuration naming every head: the primary with its new mode,
//     every other head with the mode, position, transform and scale it
//     reports, disabled heads disabled; it returns once the compositor has
//     answered (succeeded, failed, or cancelled twice: the state changed
//     under it), within 5 s, so an immediate exit cannot lose the change;
//   - sway 1.7 reports heads without fixed modes as disabled, with no mode:
//     a head reported disabled whose wl_output of the same name is announced
//     is on, its mode in force is that wl_output's and its place in the
//     layout xdg-output's; the compositor keeps the rest of its state;
//   - without a compositor, or one without the protocol (GNOME, KDE,
//     weston, cage), every query fails and every change is ignored; the first
//     change asked for says so once on standard error.
// Not yet:
//   - lasting settings across compositor restarts (a change lasts while the
//     compositor runs);
//   - adaptive sync and the other version 2-4 additions (the manager is
//     bound at version 1, which has everything used here);
//   - a compositor that stops answering mid-call costs each call its timeout.

#include <memory>
#include <utility>

#include "display/ChangeHooks.h"
#include "display/DisplaySettings.h"

namespace tollaven {

class WlrOutputDisplaySettings final : public DisplaySettings {
 public:
  // Connects to `socket` (a name in XDG_RUNTIME_DIR or an absolute path), or
  // as WAYLAND_DISPLAY says when null.
  explicit WlrOutputDisplaySettings(const char* socket = nullptr);
  ~WlrOutputDisplaySettings() override;
  WlrOutputDisplaySettings(const WlrOutputDisplaySettings&) = delete;
  WlrOutputDisplaySettings& operator=(const WlrOutputDisplaySettings&) = delete;

  // What it calls just before its first real change, and for a request
  // naming a mode the display lacks.
  void SetHooks(ChangeHooks hooks) { hooks_ = std::move(hooks); }

  // Whether the compositor offers output management.
  bool Available() const;

  bool EnumMode(int modeNumber, DevMode& record) override;
  bool CurrentMode(DevMode& record) override;
  void ChangeMode(const DevMode& record, unsigned flags) override;

 private:
  struct Connection;

  std::unique_ptr<Connection> connection_;
  ChangeHooks hooks_;
  bool toldUnavailable_ = false;
};

}  // namespace tollaven
