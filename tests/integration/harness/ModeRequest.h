// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "display/ScreenMode.h"

namespace tollaven::harness {

// A mode the program asks the display for.
inline ScreenMode ModeRequest(std::int64_t width, std::int64_t height, std::int64_t hz, std::int64_t bits = 32) {
  return {width, height, hz, bits};
}

// "1024x768@60", for traces and messages.
inline std::string DescribeMode(const ScreenMode& mode) {
  return std::to_string(mode.width) + "x" + std::to_string(mode.height) + "@" + std::to_string(mode.hz);
}

}  // namespace tollaven::harness
