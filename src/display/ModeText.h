// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "display/DisplayMode.h"
#include "display/ScreenMode.h"

namespace tollaven {

// A mode as the kiosk's lines name it: "1280x1024 at 60 Hz", or "1280x1024"
// when the display gives no rate.
std::string ModeName(std::int64_t width, std::int64_t height, std::int64_t hz);

// "the display mode stays 1280x1024 at 60 Hz", or "... stays as it is" when
// the mode in force is not known (a zero size).
std::string ModeStays(const ScreenMode& inForce);
// The same for a mode as recorded, its rate rounded.
std::string ModeStays(const DisplayMode& recorded);

// The one line (without "tollaven: ") every display backend writes for a
// requested mode the display does not have, e.g. "ignoring the resolution
// 1000x700: the display has no mode of that size; the display mode stays
// 1280x1024 at 60 Hz". Only the size is named: a size the display has is
// taken at its nearest rate.
std::string NoSuchModeReason(const ScreenMode& asked, const ScreenMode& inForce);

// The one line every display backend writes when the display refuses a mode
// it offers, with the server's reason: "the display refused 1024x768 at
// 75 Hz (KWin answered failed); the display mode stays 1280x1024 at 60 Hz".
std::string RefusedReason(const ScreenMode& asked, const std::string& why, const ScreenMode& inForce);

// ... and when it gives no answer to the change within the driver's bound:
// "the display did not answer the change to 1024x768 at 75 Hz (no answer
// from KWin within 5 s)".
std::string NoAnswerReason(const ScreenMode& asked, const std::string& why);

// What the kiosk says when the primary display it changed is off or gone,
// "the display HDMI-A-1 is off or gone; 1024x768 at 60 Hz goes back on it when
// it is back", and when it is back and it asks for the site's mode again,
// "the display HDMI-A-1 is back; asking for 1024x768 at 60 Hz again".
std::string GoneReason(const std::string& output, const ScreenMode& siteMode);
std::string BackReason(const std::string& output, const ScreenMode& siteMode);

}  // namespace tollaven
