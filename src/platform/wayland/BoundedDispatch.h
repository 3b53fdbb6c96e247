// SPDX-License-Identifier: MIT
#pragma once

// Waits on a Wayland connection that never outlast their bound: a compositor
// that stops answering costs a call its timeout, never the kiosk's life.

#include <wayland-client.h>

#include <chrono>
#include <functional>

namespace tollaven {

// Dispatches events until `done` holds (true) or the timeout passes, the
// connection fails (false).
bool DispatchUntil(wl_display* display, const std::function<bool()>& done, std::chrono::steady_clock::duration timeout);

// A bounded wl_display_roundtrip: every event sent before it is handled.
bool RoundTrip(wl_display* display, std::chrono::steady_clock::duration timeout);

}  // namespace tollaven
