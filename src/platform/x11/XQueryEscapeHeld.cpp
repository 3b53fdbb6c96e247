// SPDX-License-Identifier: MIT
#include "platform/x11/XQueryEscapeHeld.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <memory>

namespace tollaven {
namespace {

struct GFreeDeleter {
  void operator()(GdkKeymapKey* keys) const { g_free(keys); }
};

}  // namespace

bool XQueryEscapeHeld(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!GDK_IS_X11_DISPLAY(display)) return false;
  GdkKeymapKey* found = nullptr;
  gint count = 0;
  if (!gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), GDK_KEY_Escape, &found, &count)) {
    return false;
  }
  const std::unique_ptr<GdkKeymapKey, GFreeDeleter> keys(found);
  char down[32] = {};
  XQueryKeymap(gdk_x11_display_get_xdisplay(display), down);
  for (gint i = 0; i < count; ++i) {
    const unsigned keycode = keys.get()[i].keycode;
    if (keycode < 256 && (static_cast<unsigned char>(down[keycode / 8]) & (1U << (keycode % 8))) != 0) return true;
  }
  return false;
}

}  // namespace tollaven
