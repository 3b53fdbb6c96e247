// SPDX-License-Identifier: MIT
#pragma once

namespace tollaven {

// Keeps the display on while the object lives: no screen saver, no power
// saving, no blanking when no one touches the screen. What it asks of the
// display server or compositor ends by itself when the program's connection
// closes, however the program ended (SIGKILL included), and it changes none
// of the operator's own settings, so nothing needs putting back.
class KeepAwake {
 public:
  virtual ~KeepAwake() = default;
  // Whether the display server or compositor keeps the display on for this
  // program; false where it offers no way to ask.
  virtual bool Holding() const = 0;
};

}  // namespace tollaven
