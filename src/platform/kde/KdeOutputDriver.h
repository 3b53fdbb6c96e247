// SPDX-License-Identifier: MIT
#pragma once

// The display driver over KWin's output protocols (KDE Plasma on Wayland):
// kde_output_device_v2 announces each output with its modes as objects,
// kde_output_management_v2 applies a configuration, kde_output_order_v1
// ranks the outputs. Over KdeOutputDevices (a Wayland connection of its
// own), acting on one output: the primary display of OutputOrder.h
// (priority 1, the first enabled output in kde_output_order_v1's list;
// without the list, the first enabled output at the layout's origin, else
// the first enabled output).
//
// Implemented:
//   - the output's modes in the compositor's order, and the mode in force as
//     the compositor reports it at each read;
//   - one configuration that names the primary and one of its own mode
//     objects only: KWin keeps every property a configuration does not
//     name, so every other property of every output (position, scale,
//     transform, priority, the other outputs' modes and states) stays as it
//     is; it returns once the compositor has answered (applied, or failed:
//     refused), within 5 s, so an immediate exit cannot lose the change;
//   - without a compositor, or one without the protocols, nothing is read
//     and the driver says why.
// Not yet:
//   - a saved setting: KWin 5.27 saves none, so every change, also one asked
//     to be saved, lasts until KWin ends (after the client that made it);
//   - custom modes (kde_output_management_v2 version 3 has none), overscan,
//     variable refresh and RGB range (kept as they are).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "display/DisplayDriver.h"

namespace tollaven {

class KdeOutputDevices;

class KdeOutputDriver final : public DisplayDriver {
 public:
  // Connects to `socket` (a name in XDG_RUNTIME_DIR or an absolute path), or
  // as WAYLAND_DISPLAY says when null.
  explicit KdeOutputDriver(const char* socket = nullptr);
  ~KdeOutputDriver() override;
  KdeOutputDriver(const KdeOutputDriver&) = delete;
  KdeOutputDriver& operator=(const KdeOutputDriver&) = delete;

  std::optional<DisplayReading> Read() override;
  ApplyAnswer Apply(const ModeSwitch& change) override;
  std::optional<Hindrance> WhyNot() override;

 private:
  std::unique_ptr<KdeOutputDevices> devices_;
  // The primary at the last read: its place among the devices and its name.
  std::optional<std::size_t> primary_;
  std::string primaryName_;
};

}  // namespace tollaven
