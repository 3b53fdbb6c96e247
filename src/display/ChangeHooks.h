// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "display/DevMode.h"

namespace tollaven {

// What every display adapter is given to call while it changes modes, the
// same for every backend.
struct ChangeHooks {
  // Just before the adapter's first real change, whoever asks for it.
  std::function<void()> beforeFirstChange;
  // A change request named a mode the display does not have (no mode of that
  // size, or none it can take), so it keeps `inForce`. Called for every such
  // request, restores included: DisplayModeControl::NoSuchMode decides what
  // is said.
  std::function<void(const DevMode& asked, const DevMode& inForce)> noSuchMode;
};

}  // namespace tollaven
