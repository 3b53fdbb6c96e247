// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "display/DisplayModeControl.h"
#include "startup/ProcessRuntime.h"

namespace tollaven {

// The program's way out: put the recorded display mode back, then say why
// on standard error when there is a `reason` (every end with a status other
// than 0 has one), then run `beforeEnd` (what must not outlive the program),
// then end the process at once with `status`. A second call, should one
// arrive before the process is gone, requests no second restore.
class RestoreAndExit {
 public:
  RestoreAndExit(DisplayModeControl& display, ProcessRuntime& runtime, std::function<void()> beforeEnd = {})
      : display_(display), runtime_(runtime), beforeEnd_(std::move(beforeEnd)) {}
  void operator()(int status, const std::string& reason = {});

 private:
  DisplayModeControl& display_;
  ProcessRuntime& runtime_;
  std::function<void()> beforeEnd_;
  bool restored_ = false;
};

}  // namespace tollaven
