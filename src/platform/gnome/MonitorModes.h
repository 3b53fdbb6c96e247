// SPDX-License-Identifier: MIT
#pragma once

// The rules of display-mode control on Mutter's monitors, as plain values:
// which monitor is the primary display, which of its modes a request names,
// and the whole layout to send back with it. No GLib header: the adapter
// fills these from DisplayConfig's GetCurrentState, the unit tests by hand.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/DevMode.h"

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

// What a request (size, refresh in whole hertz) names on one monitor: its
// mode of exactly that size whose rounded refresh matches (the mode in force
// first), else the nearest refresh of that size.
struct MonitorChoice {
  enum class Kind { Listed, InForce, Lacking, Invalid };
  Kind kind = Kind::Invalid;
  std::size_t mode = 0;  // Listed and InForce: index into the monitor's modes
};
MonitorChoice ChooseMode(const Monitor& monitor, const DevMode& request);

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

// What to do about a request: Apply sends `layout`, the whole configuration
// (a logical monitor left out would be switched off); every other kind
// changes nothing. InForce: the primary shows that mode already; Lacking:
// no mode of that size; Invalid: no size asked for (a restore of nothing
// recorded), or no primary monitor.
struct ModeSwitch {
  enum class Kind { Apply, InForce, Lacking, Invalid };
  Kind kind = Kind::Invalid;
  std::vector<LogicalMonitorConfig> layout;
};

// Every monitor of the primary logical monitor takes its mode of the
// requested size; every other monitor keeps its mode, transform and scale,
// and keeps its place, except that the logical monitors beyond the primary's
// right (or bottom) edge move by the change of its width (or height), so the
// layout stays joined as Mutter requires. Each scale is one its mode supports.
ModeSwitch PlanSwitch(const MonitorsState& state, const DevMode& request);

// The record the program sees for a mode: size, rounded refresh, 32 bits
// per pixel (Wayland has no depth to choose).
DevMode RecordOf(const MonitorMode& mode);

}  // namespace tollaven
