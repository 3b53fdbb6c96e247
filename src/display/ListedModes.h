// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "display/ScreenMode.h"

namespace tollaven {

// A mode as a display lists it or shows it.
struct OutputMode {
  std::int32_t width = 0;
  std::int32_t height = 0;
  double hz = 0.0;  // its refresh; 0 when the display gives none
};

// A refresh in whole hertz, as the program's lines and records name it; 0
// for none, or for one no display has.
std::int64_t RoundedHz(double hz);

// The mode a request takes of a display's listed modes, the same on every
// backend: of the modes of exactly the request's size, the one whose rounded
// refresh is the request's (the mode in force, `inForce`, before any other),
// else the one of the nearest refresh (the first of equals). nullopt when no
// listed mode has a positive size that is the request's.
std::optional<std::size_t> ChooseListed(const std::vector<OutputMode>& modes, std::optional<std::size_t> inForce,
                                        const ScreenMode& request);

}  // namespace tollaven
