// SPDX-License-Identifier: MIT
#pragma once

// Which of KWin's outputs is the primary display, as a plain rule: KWin
// ranks its outputs (priority 1 first), tells the ranking through
// kde_output_order_v1 as a list of output names, and puts the desktop's
// panels on the first. No Wayland header: the adapter fills the values from
// kde_output_device_v2 and kde_output_order_v1, the unit tests by hand.

#include <optional>
#include <string>
#include <vector>

#include "platform/wayland/HeadModes.h"

namespace tollaven {

// The first output in `order` that is enabled; with no order, or none of its
// names enabled (an order not yet sent, or one about outputs since removed),
// the rule of the other Wayland compositors (PrimaryHead). nullopt when no
// output is enabled.
std::optional<std::size_t> PrimaryOutput(const std::vector<HeadState>& outputs, const std::vector<std::string>& order);

}  // namespace tollaven
