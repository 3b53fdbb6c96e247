// SPDX-License-Identifier: MIT
#pragma once

// The display driver over wlr-output-management-unstable-v1 (wlroots
// compositors: labwc, sway, wayfire, phoc, ...), on a Wayland connection of
// its own, acting on one head: the primary display of HeadModes.h (the first
// enabled head at the layout's origin, else the first enabled head, in the
// compositor's order).
//
// Implemented:
//   - the head's modes in the compositor's order, and the mode in force as
//     the compositor reports it at each read; a head without fixed modes
//     (headless, nested) takes any size as a custom mode;
//   - one configuration naming every head: the primary with its new mode,
//     every other head with the mode, position, transform and scale it
//     reports, disabled heads disabled; it returns once the compositor has
//     answered (succeeded; failed: refused; cancelled: its state changed
//     under it, stale), within 5 s, so an immediate exit cannot lose the
//     change;
//   - sway 1.7 reports heads without fixed modes as disabled, with no mode:
//     a head reported disabled whose wl_output of the same name is announced
//     is on, its mode in force is that wl_output's and its place in the
//     layout xdg-output's; the compositor keeps the rest of its state;
//   - without a compositor, or one without the protocol (GNOME, KDE,
//     weston, cage), nothing is read and the driver says why.
// Not yet:
//   - a saved setting: the protocol has none, so every change, also one
//     asked to be saved, lasts while the compositor runs;
//   - adaptive sync and the other version 2-4 additions (the manager is
//     bound at version 1, which has everything used here);
//   - a compositor that stops answering mid-call costs each call its timeout.

#include <memory>
#include <optional>

#include "display/DisplayDriver.h"

namespace tollaven {

class WlrOutputDriver final : public DisplayDriver {
 public:
  // Connects to `socket` (a name in XDG_RUNTIME_DIR or an absolute path), or
  // as WAYLAND_DISPLAY says when null.
  explicit WlrOutputDriver(const char* socket = nullptr);
  ~WlrOutputDriver() override;
  WlrOutputDriver(const WlrOutputDriver&) = delete;
  WlrOutputDriver& operator=(const WlrOutputDriver&) = delete;

  std::optional<DisplayReading> Read() override;
  ApplyAnswer Apply(const ModeSwitch& change) override;
  std::optional<Hindrance> WhyNot() override;

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace tollaven
