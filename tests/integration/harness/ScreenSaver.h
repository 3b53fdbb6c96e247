// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>

namespace tollaven::harness {

// The X screen saver as the server reports it to any client
// (MIT-SCREEN-SAVER's query and the core settings `xset q` shows); throws
// std::runtime_error when the display cannot be opened.
struct ScreenSaverReading {
  bool on = false;                 // the screen is blanked or a saver runs
  std::chrono::milliseconds idle;  // since the last input or reset
  int timeout = 0;                 // seconds, as `xset s TIMEOUT CYCLE` sets them
  int cycle = 0;
};

ScreenSaverReading ReadScreenSaver(const std::string& display);

// `xset s TIMEOUT TIMEOUT`, as an operator sets the screen saver.
void SetScreenSaverTimeout(const std::string& display, int seconds);

}  // namespace tollaven::harness
