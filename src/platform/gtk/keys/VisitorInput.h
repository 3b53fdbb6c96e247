// SPDX-License-Identifier: MIT
#pragma once

// Every input a visitor gives the program's windows, seen before GTK hands
// it to any window or widget: a filter on GDK's event handler (EventFilter),
// which GDK calls for every event of the process.
// Implemented:
//  - key presses on any window of the program: the kiosk's and its popups'
//    (the editing menu, a list's drop-down), whose keyboard grab on Wayland
//    would otherwise keep them from the kiosk's window; a key the kiosk
//    takes for itself goes no further;
//  - activity: a key pressed or released, a button, pointer motion, the
//    wheel, touch and touchpad gestures, on any window of the program.
//    The pointer entering or leaving a window is not input: a window that
//    appears under a resting pointer causes it.
// Not yet: input that reaches another program (the kiosk does not see it,
// by design of X11 and Wayland alike).

#include <gtk/gtk.h>

#include <functional>

#include "platform/gtk/shell/EventFilter.h"
#include "window/EscapeExit.h"

namespace tollaven {

class VisitorInput {
 public:
  struct Handlers {
    // A key pressed on any of the program's windows; true when it is the
    // program's own and must reach nothing else.
    std::function<bool(Key)> keyDown;
    // Any input at all, keys included.
    std::function<void()> activity;
  };

  // Sees GDK's events for the object's life.
  explicit VisitorInput(Handlers handlers);

 private:
  // True when the event was the program's own key.
  bool OnEvent(GdkEvent* event);

  Handlers handlers_;
  EventFilter filter_;
};

}  // namespace tollaven
