// SPDX-License-Identifier: MIT
#pragma once

// DisplaySettings over KWin's output protocols (KDE Plasma on Wayland):
// kde_output_device_v2 announces each output with its modes as objects,
// kde_output_management_v2 applies a configuration, kde_output_order_v1
// ranks the outputs. The rules over KdeOutputDevices (a Wayland connection
// of its own), acting on one output: the primary display of OutputOrder.h
// (priority 1, the first enabled output in kde_output_order_v1's list;
// without the list, the first enabled output at the layout's origin, else
// the first enabled output).
//
// Implemented:
//   - the output's modes in the compositor's order, and the mode in force as
//     the compositor reports it at each call: size, refresh rounded to whole
//     hertz, 32 bits per pixel;
//   - changing the mode to one of the output's own mode objects, by exact
//     size and rounded refresh, else the nearest refresh of that size; a size
//     the output lacks and the mode in force change nothing, and a size the
//     output lacks, or a mode KWin refuses, is told to the hooks' noSuchMode;
//   - one configuration that names the primary and its new mode only: KWin
//     keeps every property a configuration does not name, so every other
//     property of every output (position, scale, transform, priority, the
//     other outputs' modes and states) stays as it is; it returns once the
//     compositor has answered (applied, or failed: the display stays as it
//     is), within 5 s, so an immediate exit cannot lose the change;
//   - without a compositor, or one without the protocols, every query fails
//     and every change is ignored; the first change asked for says so once
//     on standard error;
//   - the modes listed are read once for each enumeration (at mode number
//     0), so the list cannot change under it.
// Not yet:
//   - lasting settings across compositor restarts: KWin 5.27 keeps a
//     configuration until it ends, after the client that made it is gone;
//   - custom modes (kde_output_management_v2 version 3 has none), overscan,
//     variable refresh and RGB range (kept as they are).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/ChangeHooks.h"
#include "display/DisplaySettings.h"
#include "platform/wayland/HeadModes.h"

namespace tollaven {

class KdeOutputDevices;

class KdeOutputDisplaySettings final : public DisplaySettings {
 public:
  // Connects to `socket` (a name in XDG_RUNTIME_DIR or an absolute path), or
  // as WAYLAND_DISPLAY says when null.
  explicit KdeOutputDisplaySettings(const char* socket = nullptr);
  ~KdeOutputDisplaySettings() override;
  KdeOutputDisplaySettings(const KdeOutputDisplaySettings&) = delete;
  KdeOutputDisplaySettings& operator=(const KdeOutputDisplaySettings&) = delete;

  // What it calls just before its first real change, and for a request
  // naming a mode the display lacks or KWin refuses.
  void SetHooks(ChangeHooks hooks) { hooks_ = std::move(hooks); }

  // Whether the compositor offers output devices and their management.
  bool Available() const;
  // The name of the output it acts on now ("DP-1"); empty when there is none.
  std::string PrimaryName();

  bool EnumMode(int modeNumber, DevMode& record) override;
  bool CurrentMode(DevMode& record) override;
  void ChangeMode(const DevMode& record, unsigned flags) override;

 private:
  // Reads the devices again; the primary's index in `outputs`.
  std::optional<std::size_t> Primary(std::vector<HeadState>& outputs);

  std::unique_ptr<KdeOutputDevices> devices_;
  std::vector<HeadState> outputsAtEnumeration_;
  std::optional<std::size_t> primaryAtEnumeration_;
  ChangeHooks hooks_;
  bool toldUnavailable_ = false;
};

}  // namespace tollaven
