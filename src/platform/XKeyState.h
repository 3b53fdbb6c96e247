#pragma once

// The Escape key's state on X11.
// Implemented: XQueryKeymap on the program's own X connection for the
// Escape keysym's keycode, asked only while the kiosk window has the
// keyboard focus, so Escape typed into another program does not count.
// Not yet: Wayland (GDK's X11 backend is required).

#include <gtk/gtk.h>

#include "window/KeyState.h"

namespace tollaven {

class XKeyState : public KeyState {
 public:
  explicit XKeyState(GtkWindow* window);
  bool EscapeDown() override;

 private:
  GtkWindow* window_;
  unsigned escapeKeycode_ = 0;
};

}  // namespace tollaven
