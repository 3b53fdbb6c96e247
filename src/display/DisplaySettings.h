// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "display/ScreenMode.h"

namespace tollaven {

// What a look at the outputs, after the display server said they changed,
// found of the primary output: the output the last request went to (before
// any, whichever) gone from being the primary, or back as the primary after
// a look or the request found it off or gone.
struct PrimaryLook {
  enum class Kind { Same, Gone, Back };
  Kind kind = Kind::Same;
  std::string output;  // its name, where the display gives one
};

// The primary display's mode, and the one way to change it.
class DisplaySettings {
 public:
  virtual ~DisplaySettings() = default;
  // The mode in force; nullopt when it cannot be read.
  virtual std::optional<ScreenMode> CurrentMode() = 0;
  // Asks for `mode`, kept as `lasting` says; the outcome is not reported.
  virtual void ChangeMode(const ScreenMode& mode, Lasting lasting) = 0;
  // Reads the outputs again after the display server said they changed.
  virtual PrimaryLook LookAtPrimary() = 0;
};

}  // namespace tollaven
