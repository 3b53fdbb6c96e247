// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "display/DevMode.h"
#include "display/DisplayMode.h"

namespace tollaven {

// A mode as the kiosk's lines name it: "1280x1024 at 60 Hz", or "1280x1024"
// when the display gives no rate.
std::string ModeName(std::uint32_t width, std::uint32_t height, std::uint32_t hz);

// "the display mode stays 1280x1024 at 60 Hz", or "... stays as it is" when
// the mode in force is not known (a zero size).
std::string ModeStays(const DevMode& inForce);
// The same for a mode as recorded, its rate rounded.
std::string ModeStays(const DisplayMode& recorded);

// The one line (without "tollaven: ") every display backend writes for a
// requested mode the display does not have, e.g. "ignoring the resolution
// 1000x700: the display has no mode of that size; the display mode stays
// 1280x1024 at 60 Hz". Only the size is named: a size the display has is
// taken at its nearest rate.
std::string NoSuchModeReason(const DevMode& asked, const DevMode& inForce);

}  // namespace tollaven
