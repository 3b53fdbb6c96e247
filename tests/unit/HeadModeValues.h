// SPDX-License-Identifier: MIT
#pragma once

// Values for the Wayland mode rules' tables: a mode as a compositor lists it,
// a head, and the record the program asks for.

#include <cstdint>
#include <utility>
#include <vector>

#include "display/DevMode.h"
#include "platform/wayland/HeadModes.h"

namespace tollaven::values {

inline HeadMode Mode(int width, int height, int mhz, bool preferred = false) { return {width, height, mhz, preferred}; }

// A head that is on at the layout's origin and shows the first of its modes.
inline HeadState Head(const char* name, std::vector<HeadMode> modes) {
  HeadState head;
  head.name = name;
  head.enabled = true;
  head.modes = std::move(modes);
  head.current = 0;
  head.inForce = head.modes.at(0);
  head.position = std::pair{0, 0};
  return head;
}

inline DevMode Request(std::uint32_t width, std::uint32_t height, std::uint32_t hz) {
  return ModeRecord(width, height, hz);
}

}  // namespace tollaven::values
