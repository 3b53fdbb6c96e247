// SPDX-License-Identifier: MIT
#pragma once

namespace tollaven {

// Exit statuses a supervisor can act on.
namespace exit_status {
inline constexpr int kOk = 0;                  // usage shown, Escape, page closed itself, window closed
inline constexpr int kNoTarget = 1;            // start-up found nothing to show
inline constexpr int kNavigationFailed = 2;    // a page or frame could not be loaded
inline constexpr int kPageProcessCrashed = 3;  // the browser's page process ended
inline constexpr int kDisplayTaken = 4;        // another kiosk has the display; it was not touched
inline constexpr int kPageHung = 5;            // the page stopped answering
inline constexpr int kNoSandbox = 6;           // pages cannot be confined here; the display was not touched
inline constexpr int kSignalBase = 128;        // stopped by a signal: 128 + its number
}  // namespace exit_status

}  // namespace tollaven
