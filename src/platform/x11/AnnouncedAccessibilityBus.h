// SPDX-License-Identifier: MIT
#pragma once

// The accessibility bus an X display announces: at-spi-bus-launcher, which
// a desktop or a screen reader's session starts, puts its address on the
// root window (the AT_SPI_BUS property), where assistive technology finds
// it when there is no session bus to ask.
// Implemented: one short Xlib connection of its own, before GTK starts; the
// atom is only looked up, never made.
// Not yet: a bus announced after the kiosk has started.

#include <optional>
#include <string>

namespace tollaven {

// The address on the root window of `display` (DISPLAY's value); nullopt
// when the display cannot be opened or announces none.
std::optional<std::string> AnnouncedAccessibilityBus(const char* display);

}  // namespace tollaven
