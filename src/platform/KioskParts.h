// SPDX-License-Identifier: MIT
#pragma once

// What the kiosk builds for its backend's row beside the display modes: the
// one-kiosk claim, what the window leaves to the backend, and the way the
// display is kept awake. These need GTK or the kiosk's own connections, so
// they are built here, by kind, and the watcher, which reads the same rows,
// links none of them.

#include <memory>
#include <string>

#include "display/DisplayClaim.h"
#include "platform/Backend.h"
#include "platform/gtk/shell/GtkKioskWindow.h"

namespace tollaven {

// The one-kiosk claim and the display's name for messages.
struct NamedClaim {
  std::unique_ptr<DisplayClaim> claim;
  std::string displayName;
};

struct KioskParts {
  // One kiosk per display.
  NamedClaim (*claim)();
  // The key state's extras, placement.
  WindowBackend window;
  // Keeps the display awake once the window is shown.
  KeepAwakeFor keepAwake;
};

KioskParts KioskPartsFor(const Backend& backend);

}  // namespace tollaven
