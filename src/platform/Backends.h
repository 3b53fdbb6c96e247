// SPDX-License-Identifier: MIT
#pragma once

// What each display backend provides the program: a row a backend.

#include <memory>
#include <string>

#include "display/ChangeHooks.h"
#include "display/DisplayClaim.h"
#include "display/DisplaySettings.h"
#include "display/KeepAwake.h"
#include "platform/BackendChoice.h"
#include "platform/gtk/GtkKioskWindow.h"

namespace tollaven {

// The one-kiosk claim and the display's name for messages.
struct NamedClaim {
  std::unique_ptr<DisplayClaim> claim;
  std::string displayName;
};

struct BackendParts {
  Backend backend;
  // Display modes, with the hooks every adapter calls while it changes them.
  std::unique_ptr<DisplaySettings> (*displaySettings)(ChangeHooks hooks);
  // One kiosk per display.
  NamedClaim (*claim)();
  // What the window leaves to the backend: the key state's extras, placement.
  WindowBackend window;
  // Keeps the display awake once the window is shown.
  KeepAwakeFor keepAwake;
};

const BackendParts& PartsOf(Backend backend);

}  // namespace tollaven
