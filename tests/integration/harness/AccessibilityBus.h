// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "harness/Process.h"

namespace tollaven::harness {

// A screen reader's accessibility bus, as a desktop session starts one:
// at-spi-bus-launcher on the session bus `sessionBus`, and, when `display`
// is given, announced on that X display (its root window's AT_SPI_BUS). The
// launcher, the bus it starts and the registry that bus wakes for the first
// client are ended on destruction. Throws std::runtime_error when the bus
// does not come up.
class AccessibilityBus {
 public:
  explicit AccessibilityBus(const std::string& sessionBus, const std::string& display = "");
  ~AccessibilityBus();
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

 private:
  std::string mark_;  // NAME=VALUE in the environment of the launcher and all it starts
  std::string runtimeDir_;
  std::unique_ptr<Process> launcher_;
};

// One line per accessible of the applications named `application`, as a
// screen reader started with `env` reads them: depth, role and name,
// tab-separated (python3-pyatspi); empty when none is found, and a line
// saying so when the reader itself failed.
std::vector<std::string> AccessibleTree(const std::string& application, const Environment& env);

}  // namespace tollaven::harness
