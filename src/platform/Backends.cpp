// SPDX-License-Identifier: MIT
#include "platform/Backends.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "platform/SessionBus.h"
#include "platform/gnome/GnomeSessionKeepAwake.h"
#include "platform/gnome/MutterDisplaySettings.h"
#include "platform/kde/KdeOutputDisplaySettings.h"
#include "platform/posix/LockFileDisplayClaim.h"
#include "platform/wayland/IdleInhibitKeepAwake.h"
#include "platform/wayland/WlrOutputDisplaySettings.h"
#include "platform/x11/XEscapeHeld.h"
#include "platform/x11/XRandrDisplaySettings.h"
#include "platform/x11/XScreenSaverKeepAwake.h"
#include "platform/x11/XSelectionDisplayClaim.h"

namespace tollaven {
namespace {

template <typename Settings>
std::unique_ptr<DisplaySettings> Make(ChangeHooks hooks) {
  auto settings = std::make_unique<Settings>();
  settings->SetHooks(std::move(hooks));
  return settings;
}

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

// On X11 over a connection of its own; on Wayland the inhibitor needs the
// window's own surface.
std::unique_ptr<KeepAwake> ScreenSaverSuspended(GtkWindow*) { return std::make_unique<XScreenSaverKeepAwake>(); }

// GNOME's compositor has no idle-inhibit: its session manager's inhibitor
// serves, asked for on the session bus.
std::unique_ptr<KeepAwake> SessionIdleInhibited(GtkWindow*) {
  const BusConnection bus = ConnectToBus(SessionBusAddress());
  return std::make_unique<GnomeSessionKeepAwake>(bus.get());
}

// On Wayland no client can know whether Escape is already held when the
// focus arrives, and the compositor places the full-screen window.
const WindowBackend kCompositorPlaces{{}, true, {}};

const BackendParts kBackends[] = {
    {Backend::X11, Make<XRandrDisplaySettings>, XSelectionClaim, WindowBackend{XEscapeHeld, false, {}},
     ScreenSaverSuspended},
    {Backend::Wlroots, Make<WlrOutputDisplaySettings>, WaylandLockClaim, kCompositorPlaces,
     IdleInhibitKeepAwake::ForWindow},
    // KWin offers idle-inhibit too.
    {Backend::Kde, Make<KdeOutputDisplaySettings>, WaylandLockClaim, kCompositorPlaces,
     IdleInhibitKeepAwake::ForWindow},
    {Backend::Gnome, Make<MutterDisplaySettings>, WaylandLockClaim,
     WindowBackend{{}, true, [] { return MutterDisplaySettings::PrimaryAt(); }}, SessionIdleInhibited},
};

}  // namespace

const BackendParts& PartsOf(Backend backend) {
  for (const BackendParts& parts : kBackends) {
    if (parts.backend == backend) return parts;
  }
  throw std::logic_error("a backend without its parts");
}

}  // namespace tollaven
