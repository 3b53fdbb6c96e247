// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "display/ScreenMode.h"

namespace tollaven {

// The primary display's mode, and the one way to change it.
class DisplaySettings {
 public:
  virtual ~DisplaySettings() = default;
  // The mode in force; nullopt when it cannot be read.
  virtual std::optional<ScreenMode> CurrentMode() = 0;
  // Asks for `mode`, kept as `lasting` says; the outcome is not reported.
  virtual void ChangeMode(const ScreenMode& mode, Lasting lasting) = 0;
  // Reads the outputs again after the display server said they changed:
  // true when the primary output is back after it was off or gone (the
  // output the last request went to; before any, whichever).
  virtual bool PrimaryCameBack() = 0;
};

}  // namespace tollaven
