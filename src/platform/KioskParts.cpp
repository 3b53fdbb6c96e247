// SPDX-License-Identifier: MIT
#include "platform/KioskParts.h"

#include <cstdlib>
#include <utility>

#include "platform/SessionBus.h"
#include "platform/gnome/GnomeSessionKeepAwake.h"
#include "platform/posix/LockFileDisplayClaim.h"
#include "platform/wayland/IdleInhibitKeepAwake.h"
#include "platform/x11/XQueryEscapeHeld.h"
#include "platform/x11/XScreenSaverKeepAwake.h"
#include "platform/x11/XSelectionDisplayClaim.h"

namespace tollaven {
namespace {

// On X11 the X server holds the claim.
NamedClaim XSelectionClaim() {
  auto claim = std::make_unique<XSelectionDisplayClaim>();
  std::string displayName = claim->DisplayName();
  return {std::move(claim), std::move(displayName)};
}

// On Wayland the system holds it, beside the compositor's socket.
NamedClaim WaylandLockClaim() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return {std::make_unique<LockFileDisplayClaim>(WaylandSocketPath(name, std::getenv("XDG_RUNTIME_DIR"))),
          name != nullptr && *name != '\0' ? name : "wayland-0"};
}

// Over an X connection of its own; the inhibitor needs the window's own
// surface.
std::unique_ptr<KeepAwake> ScreenSaverSuspended(GtkWindow*) { return std::make_unique<XScreenSaverKeepAwake>(); }

// Asked for on the session bus.
std::unique_ptr<KeepAwake> SessionIdleInhibited(GtkWindow*) {
  const BusConnection bus = ConnectToBus(SessionBusAddress());
  return std::make_unique<GnomeSessionKeepAwake>(bus.get());
}

KeepAwakeFor KeepAwakeOf(KeepAwakeBy way) {
  switch (way) {
    case KeepAwakeBy::ScreenSaverSuspended:
      return ScreenSaverSuspended;
    case KeepAwakeBy::IdleInhibitor:
      return IdleInhibitKeepAwake::ForWindow;
    case KeepAwakeBy::SessionInhibitor:
      return SessionIdleInhibited;
  }
  return nullptr;
}

}  // namespace

KioskParts KioskPartsFor(const Backend& backend) {
  const auto primaryAt = backend.primaryAt;
  WindowBackend window;
  if (primaryAt != nullptr) window.primaryAt = [primaryAt] { return primaryAt(); };
  if (backend.windowSystem == WindowSystem::X11) {
    window.escapeHeldOnFocus = XQueryEscapeHeld;
    return {XSelectionClaim, std::move(window), KeepAwakeOf(backend.keepAwake)};
  }
  // On Wayland no client can know whether Escape is already held when the
  // focus arrives, and the compositor places the full-screen window.
  window.compositorPlaces = true;
  return {WaylandLockClaim, std::move(window), KeepAwakeOf(backend.keepAwake)};
}

}  // namespace tollaven
