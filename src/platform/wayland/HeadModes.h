// SPDX-License-Identifier: MIT
#pragma once

// Wayland heads (outputs) as plain values, for the wlroots and KDE drivers:
// which head is the primary display, whether it has fixed modes, and the
// primary as the mode-switch engine reads it. No Wayland header: the drivers
// fill these from the output protocols' events, the unit tests by hand.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/DisplayDriver.h"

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

OutputMode Plain(const HeadMode& mode);

// `head` as the engine reads a primary output: a head without fixed modes
// takes any size when `customModes` (the compositor offers custom modes).
PrimaryDisplay AsPrimary(const HeadState& head, bool customModes);

}  // namespace tollaven
