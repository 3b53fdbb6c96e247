// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <utility>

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

  // What an adapter calls: just before each real change (beforeFirstChange
  // runs the first time only), and for each request of a mode it lacks.
  // A hook not set is not called.
  void BeforeChange() {
    if (beforeFirstChange) std::exchange(beforeFirstChange, nullptr)();
  }
  void NoSuchMode(const DevMode& asked, const DevMode& inForce) const {
    if (noSuchMode) noSuchMode(asked, inForce);
  }
};

}  // namespace tollaven
