// SPDX-License-Identifier: MIT
#pragma once

// The media player's settings, set in the environment before the engine
// starts (its page processes read them when their GStreamer starts).
// Implemented:
//  - HLS plays natively (`<video src="….m3u8">`, and canPlayType of
//    application/vnd.apple.mpegurl says "maybe"): WebKitGTK leaves its HLS
//    support off unless WEBKIT_GST_ENABLE_HLS_SUPPORT is 1, and then demotes
//    GStreamer's hlsdemux so that nothing plays a playlist; the kiosk sets it
//    to 1. Without GStreamer's HLS demuxer (gstreamer1.0-plugins-bad) the
//    engine says "" and such a video fails with MEDIA_ERR_SRC_NOT_SUPPORTED,
//    as it does without the switch;
//  - an operator's own value of a switch wins (0 turns HLS off again).
// Not yet: DASH (WEBKIT_GST_ENABLE_DASH_SUPPORT), whose demuxer plays few of
// the streams sites serve; pages play those through dash.js.

#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/engine/WebKitEngineSettings.h"

namespace tollaven {

// The media switches to set, name and value, leaving out what the operator
// has already set.
std::vector<std::pair<std::string, std::string>> MediaEnvironmentFor(const EnvironmentLookup& environment);

// Sets MediaEnvironmentFor's variables; PrepareEngine calls it.
void PrepareMediaEngine();

}  // namespace tollaven
