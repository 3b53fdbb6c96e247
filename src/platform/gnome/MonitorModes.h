// SPDX-License-Identifier: MIT
#pragma once

// Mutter's monitors as plain values: which monitor is the primary display,
// and the whole layout to send back with a switch. No GLib header: the adapter
// fills these from DisplayConfig's GetCurrentState, the unit tests by hand.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/DisplayDriver.h"

namespace tollaven {

struct MonitorMode {
  std::string id;  // Mutter's own, opaque
  std::int32_t width = 0;
  std::int32_t height = 0;
  double refresh = 0.0;  // Hz
  double preferredScale = 1.0;
  std::vector<double> scales;  // those this mode supports
  bool current = false;
  bool preferred = false;
};

struct Monitor {
  std::string connector;
  std::vector<MonitorMode> modes;     // in Mutter's order
  std::optional<bool> underscanning;  // when the monitor can underscan
};

struct LogicalMonitor {
  std::int32_t x = 0;
  std::int32_t y = 0;
  double scale = 1.0;
  std::uint32_t transform = 0;  // wl_output's: 1, 3, 5 and 7 turn it a quarter
  bool primary = false;
  std::vector<std::string> connectors;  // more than one when mirrored
};

struct MonitorsState {
  std::uint32_t serial = 0;
  std::vector<Monitor> monitors;
  std::vector<LogicalMonitor> logicalMonitors;
  // Positions are in logical pixels (the mode's size over the scale) in the
  // logical layout mode, in the mode's pixels in the physical one.
  bool logicalLayout = false;
  std::optional<std::uint32_t> layoutMode;  // to send back, when Mutter lets clients choose it
};

// The primary display: the logical monitor marked primary, else the first.
std::optional<std::size_t> PrimaryLogicalMonitor(const MonitorsState& state);
// The first monitor of the primary logical monitor; null when there is none.
const Monitor* PrimaryMonitor(const MonitorsState& state);
const MonitorMode* CurrentMode(const Monitor& monitor);

// The scale to send with `mode`: `scale` when the mode supports it, else the
// mode's preferred scale, else the supported one nearest `scale`.
double ScaleFor(const MonitorMode& mode, double scale);

struct MonitorAssignment {
  std::string connector;
  std::string modeId;
  std::optional<bool> underscanning;
};

struct LogicalMonitorConfig {
  std::int32_t x = 0;
  std::int32_t y = 0;
  double scale = 1.0;
  std::uint32_t transform = 0;
  bool primary = false;
  std::vector<MonitorAssignment> monitors;
};

// What to do about a switch: Apply sends `layout`, the whole configuration
// (a logical monitor left out would be switched off); Lacking: a monitor
// mirroring the primary has no mode of the new size; Invalid: no primary
// monitor, or no such mode of it. Only Apply changes anything.
struct LayoutPlan {
  enum class Kind { Apply, Lacking, Invalid };
  Kind kind = Kind::Invalid;
  std::vector<LogicalMonitorConfig> layout;
};

// The primary monitor takes its mode number `modeNumber`, and every other monitor
// of the primary logical monitor (mirrored) its mode of that size by the
// rule of every backend (ChooseListed); every other monitor keeps its mode,
// transform and scale, and keeps its place, except that the logical
// monitors beyond the primary's right (or bottom) edge move by the change of
// its width (or height), so the layout stays joined as Mutter requires. Each
// scale is one its mode supports.
LayoutPlan PlanSwitch(const MonitorsState& state, std::size_t modeNumber);

// `monitor` as the mode-switch engine reads a primary output.
PrimaryDisplay AsPrimary(const Monitor& monitor);

}  // namespace tollaven
