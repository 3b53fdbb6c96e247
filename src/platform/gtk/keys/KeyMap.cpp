// SPDX-License-Identifier: MIT
#include "platform/gtk/keys/KeyMap.h"

#include <gdk/gdkkeysyms.h>

namespace tollaven {

// Turns a GDK key value into the program's own key; whatever is not Escape becomes Other.
Key MapKeyval(unsigned keyval) {
  switch (keyval) {
    case GDK_KEY_Escape:
      return Key::Escape;
    default:
      return Key::Other;
  }
}

}  // namespace tollaven
