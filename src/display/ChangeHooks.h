// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <utility>

#include "display/ScreenMode.h"

namespace tollaven {

// What the mode-switch engine is given to call while it changes modes, the
// same for every backend.
struct ChangeHooks {
  // Just before the first real change, whoever asks for it.
  std::function<void()> beforeFirstChange;
  // A change request named a size the display does not have, so it keeps
  // `inForce`. Called for every such request, restores included:
  // DisplayModeControl::NoSuchMode decides what is said.
  std::function<void(const ScreenMode& asked, const ScreenMode& inForce)> noSuchMode;
  // Just before every real change, after beforeFirstChange the first time.
  std::function<void()> beforeEachChange;

  // What the engine calls: just before each real change (beforeFirstChange
  // runs the first time only), and for each request of a size the display
  // lacks. A hook not set is not called.
  void BeforeChange() {
    if (beforeFirstChange) std::exchange(beforeFirstChange, nullptr)();
    if (beforeEachChange) beforeEachChange();
  }
  void NoSuchMode(const ScreenMode& asked, const ScreenMode& inForce) const {
    if (noSuchMode) noSuchMode(asked, inForce);
  }
};

}  // namespace tollaven
