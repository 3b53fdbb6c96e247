// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "display/DevMode.h"

namespace tollaven {

// One of the modes a display lists, as every backend's adapter describes it
// to the rule below.
struct ListedMode {
  std::int64_t width = 0;
  std::int64_t height = 0;
  double hz = 0.0;              // its refresh
  std::uint32_t roundedHz = 0;  // its refresh in whole hertz, as the adapter records it
  bool inForce = false;
};

// The mode a request (size, refresh in whole hertz) takes of a display's
// listed modes, the same on every backend: of the modes of exactly the
// request's size, the one whose rounded refresh is the request's (the mode
// in force before any other), else the one of the nearest refresh (the
// first of equals). nullopt when no listed mode has a positive size that is
// the request's.
std::optional<std::size_t> ChooseListed(const std::vector<ListedMode>& modes, const DevMode& request);

}  // namespace tollaven
