// SPDX-License-Identifier: MIT
#pragma once

// Values for the Wayland heads' tables: a mode as a compositor lists it, and
// a head.

#include <utility>
#include <vector>

#include "platform/wayland/HeadModes.h"

namespace tollaven::values {

inline HeadMode Mode(int width, int height, int mhz, bool preferred = false) { return {width, height, mhz, preferred}; }

// A head that is on at the layout's origin and shows the first of its modes.
inline HeadState Head(const char* name, std::vector<HeadMode> modes) {
  HeadState head;
  head.name = name;
  head.enabled = true;
  head.modes = std::move(modes);
  if (!head.modes.empty()) {
    head.current = 0;
    head.inForce = head.modes.front();
  }
  head.position = std::pair{0, 0};
  return head;
}

}  // namespace tollaven::values
