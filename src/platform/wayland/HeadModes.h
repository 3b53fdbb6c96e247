// SPDX-License-Identifier: MIT
#pragma once

// The rules of display-mode control on Wayland heads, as plain values: which
// head is the primary display, whether it has fixed modes, and what to ask
// the compositor for. No Wayland header: the adapter fills these from the
// output-management events, the unit tests by hand.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/DevMode.h"

namespace tollaven {

struct HeadMode {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t refreshMhz = 0;  // 0 when the compositor gives none
  bool preferred = false;
};

struct HeadState {
  std::string name;
  bool enabled = false;
  std::vector<HeadMode> modes;         // as announced, in the compositor's order
  std::optional<HeadMode> inForce;     // the mode the head shows now, if known
  std::optional<std::size_t> current;  // index of inForce in modes, when it is one of them
  bool hasPhysicalSize = false;
  std::optional<std::pair<std::int32_t, std::int32_t>> position;  // in the layout, if known
};

// The primary display: the first enabled head (in the compositor's order)
// placed at the origin of the layout, as a primary display is; with none
// there, the first enabled head. nullopt when no head is enabled.
std::optional<std::size_t> PrimaryHead(const std::vector<HeadState>& heads);

// wlroots gives a head without fixed modes (headless, nested outputs) one
// stand-in mode for its current size: a single mode that is not preferred,
// on a head of no physical size. Such a head takes custom modes; a real
// monitor (physical size, a preferred mode, or several modes) only its own.
bool HasFixedModes(const HeadState& head);

// Custom sizes beyond this, a side, change nothing: no output takes them, and
// a headless compositor would try to allocate the buffers.
inline constexpr std::int32_t kLargestCustomSide = 16384;

struct ModeChoice {
  // Keep: the mode in force; Absent: no mode the head has or can take.
  enum class Kind { Keep, Absent, Listed, Custom };
  Kind kind = Kind::Keep;
  std::size_t mode = 0;  // Listed: index into the head's modes
  HeadMode custom;       // Custom: size and refresh to ask for
};

// What `request` (size, refresh in whole hertz) asks of `head`. Listed: the
// head's mode of exactly that size whose rounded refresh matches (the mode in
// force first), else the nearest refresh of that size. Custom, for a head
// without fixed modes: that size at that refresh (0: the compositor's
// choice). Keep: it names the mode in force. Absent: the size is not the
// head's, or the request cannot be made.
ModeChoice ChooseMode(const HeadState& head, const DevMode& request);

// The rule for a head that takes only its own modes (a monitor, every output
// of a compositor without custom modes): Listed or Keep, as above.
ModeChoice ChooseListedMode(const HeadState& head, const DevMode& request);

// The record the program sees for a mode: size, rounded refresh, 32 bits
// per pixel (Wayland has no depth to choose).
DevMode RecordOf(const HeadMode& mode);

}  // namespace tollaven
