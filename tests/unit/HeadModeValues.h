// SPDX-License-Identifier: MIT
#pragma once

// Values for the Wayland mode rules' tables: a mode as a compositor lists it,
// and the record the program asks for.

#include <cstdint>

#include "display/DevMode.h"
#include "platform/wayland/HeadModes.h"

namespace tollaven::values {

inline HeadMode Mode(int width, int height, int mhz, bool preferred = false) { return {width, height, mhz, preferred}; }

inline DevMode Request(std::uint32_t width, std::uint32_t height, std::uint32_t hz) {
  return ModeRecord(width, height, hz);
}

}  // namespace tollaven::values
