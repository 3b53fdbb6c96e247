// SPDX-License-Identifier: MIT
#pragma once

// The Escape key's state, kept current from the kiosk window's own events so
// that asking it, every millisecond, costs nothing. The same on every backend.
// Implemented:
//  - Escape pressed and released, seen on the top-level window before any
//    of its widgets gets the key (a key controller in the capture phase,
//    which comes first even when a widget of the window holds a grab, as the
//    page's script dialog does); every key is passed on; a press seen twice
//    (WebKitGTK on Wayland) is the same held key;
//  - Escape counts only while the window has the keyboard focus, so Escape
//    typed into another program does not count; losing the focus forgets it;
//  - on gaining the focus, the backend's `heldOnFocus` (when it has one)
//    tells whether Escape is already held, since no press is reported for a
//    key that went down elsewhere (X11 can ask; on Wayland no client can);
//  - every key value that maps to Escape (KeyMap).
// Not yet: Escape held on a popup of the program's own (a menu, which holds
// the keyboard) is not kept here; its press reaches the kiosk through
// VisitorInput, which ends the kiosk at that press.

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <memory>

#include "window/EscapeExit.h"

namespace tollaven {

struct ControllerRelease {
  void operator()(GtkEventController* controller) const { g_object_unref(controller); }
};
// GTK 3 leaves an event controller to whoever made it.
using KeyController = std::unique_ptr<GtkEventController, ControllerRelease>;

// A key controller that sees every key of `window` before any of its widgets
// does, also while a widget holds a grab.
KeyController FirstKeyController(GtkWindow* window);

// Whether Escape is held down right now, asked when `window` gains the focus.
using EscapeHeldQuery = std::function<bool(GtkWindow* window)>;

class WindowKeyState : public KeyState {
 public:
  // Connects its own handlers to `window`, which must outlive it.
  WindowKeyState(GtkWindow* window, EscapeHeldQuery heldOnFocus);
  ~WindowKeyState() override;
  WindowKeyState(const WindowKeyState&) = delete;
  WindowKeyState& operator=(const WindowKeyState&) = delete;

  // Safe to call from any thread: it only reads what the window's events left.
  bool EscapeDown() override;

 private:
  static gboolean OnKeyPressed(GtkEventControllerKey* keys, guint keyval, guint keycode, GdkModifierType state,
                               gpointer self);
  static void OnKeyReleased(GtkEventControllerKey* keys, guint keyval, guint keycode, GdkModifierType state,
                            gpointer self);
  static void OnFocusChanged(GObject* window, GParamSpec* property, gpointer self);

  GtkWindow* window_;
  KeyController keys_;
  EscapeHeldQuery heldOnFocus_;
  std::atomic<bool> escapeHeld_{false};
  std::atomic<bool> focused_{false};
};

}  // namespace tollaven
