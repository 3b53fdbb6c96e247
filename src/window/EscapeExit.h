// SPDX-License-Identifier: MIT
#pragma once

// Escape ends the kiosk: the recorded display mode is put back and the
// program ends with status 0, whether the key comes as a key press to the
// window or is seen held at one of the timer's ticks (a press another
// widget took first still counts then). The keys come from the platform:
// platform/gtk/keys/ maps the toolkit's keys (KeyMap), sees every key press
// of the program's windows before they do, the page's popups included
// (VisitorInput), and keeps Escape's state from the window's events
// (WindowKeyState), with the backend's answer whether Escape is already
// held when the focus arrives.

#include "window/RestoreAndExit.h"

namespace tollaven {

// The keys the program tells apart; every other key is Other.
enum class Key { Escape, Other };

class KeyState {
 public:
  virtual ~KeyState() = default;
  // True while Escape is held down and the kiosk's window has the keyboard focus.
  virtual bool EscapeDown() = 0;
};

class EscapeExit {
 public:
  EscapeExit(KeyState& keys, RestoreAndExit& restoreAndExit) : keys_(keys), restoreAndExit_(restoreAndExit) {}

  // Returns true when the key was the program's own and must not reach the page.
  bool OnKeyDown(Key key);
  void OnTick();

 private:
  KeyState& keys_;
  RestoreAndExit& restoreAndExit_;
};

}  // namespace tollaven
