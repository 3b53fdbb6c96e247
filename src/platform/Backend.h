// SPDX-License-Identifier: MIT
#pragma once

// A display backend is one row: its name, how a session shows that it
// serves it, and what it provides. Each backend's folder holds its own row
// and registers it at start (x11/X11Backend.cpp, wayland/WlrootsBackend.cpp,
// kde/KdeBackend.cpp, gnome/GnomeBackend.cpp), as plug-in hosts have their
// plug-ins register themselves; adding a backend adds a folder and its row,
// and nothing else names it.
// Both programs read the rows: the kiosk all of a row, the restore watcher
// its name and display modes only. So a row names what needs no toolkit
// (its display modes and where its primary is, both its driver's) by
// function, and the kiosk's own parts, which need GTK, by the kind the kiosk
// builds (see KioskParts): the watcher links the drivers and nothing of the
// kiosk's.

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "display/ChangeHooks.h"
#include "display/DisplayDriver.h"
#include "display/DisplaySettings.h"
#include "display/ModeSwitchEngine.h"
#include "platform/posix/OwnStandardError.h"

namespace tollaven {

// Where GTK runs. It decides the one-kiosk claim (an X selection, or a lock
// beside the compositor's socket) and who places the full-screen window (on
// Wayland the compositor alone).
enum class WindowSystem { X11, Wayland };

// How a session shows that a backend serves it: a global its compositor
// announces, or a name owned on the session bus.
struct BackendSign {
  enum class Where { Nowhere, WaylandGlobal, SessionBus } where = Where::Nowhere;
  const char* name = nullptr;
};

// How the display is kept on while the kiosk window is shown.
enum class KeepAwakeBy {
  ScreenSaverSuspended,  // X11's MIT-SCREEN-SAVER
  IdleInhibitor,         // Wayland's idle-inhibit on the window's surface
  SessionInhibitor,      // the GNOME session manager's, over D-Bus
};

struct Backend {
  // The watcher is told it as --backend=NAME.
  const char* name;
  WindowSystem windowSystem;
  BackendSign sign;
  // Among one window system's backends, the one of higher priority is tried first.
  int priority = 0;
  // Taken on its window system when no backend's sign shows there.
  bool fallback = false;
  // The primary display's modes, with the hooks the engine calls while it
  // changes them (the watcher gives none).
  std::unique_ptr<DisplaySettings> (*displayModes)(ChangeHooks hooks) = nullptr;
  // Where the primary monitor's top left corner is in the layout, for a
  // backend whose compositor places the window where GDK cannot tell the
  // primary (Wayland): the window asks to be full screen on the monitor
  // there, wherever the focus or the pointer is. Null, or nullopt, leaves
  // the window to GDK's primary (X11) or to the compositor.
  std::optional<std::pair<int, int>> (*primaryAt)() = nullptr;
  KeepAwakeBy keepAwake = KeepAwakeBy::ScreenSaverSuspended;
};

// The driver a row's display modes read through, while they exist: the
// row's primary place asks it too, where a driver of its own would be one
// more client of the server (KWin reads the whole executable of each client
// that connects, 12 ms for the kiosk's). One thread uses both.
template <typename Driver>
Driver*& LiveDriver() {
  static Driver* live = nullptr;
  return live;
}

// The backend's `Driver`, named live while it exists.
template <typename Driver>
class SharedDriver final : public DisplayDriver {
 public:
  SharedDriver() { LiveDriver<Driver>() = &driver_; }
  ~SharedDriver() override { LiveDriver<Driver>() = nullptr; }
  SharedDriver(const SharedDriver&) = delete;
  SharedDriver& operator=(const SharedDriver&) = delete;

  std::optional<DisplayReading> Read() override { return driver_.Read(); }
  ApplyAnswer Apply(const ModeSwitch& change) override { return driver_.Apply(change); }
  std::optional<Hindrance> WhyNot() override { return driver_.WhyNot(); }

 private:
  Driver driver_;
};

// A row's display modes: the one engine over the backend's `Driver`, given
// the hooks; what it says is the program's own line.
template <typename Driver>
std::unique_ptr<DisplaySettings> DisplayModesOf(ChangeHooks hooks) {
  return std::make_unique<ModeSwitchEngine>(std::make_unique<SharedDriver<Driver>>(), std::move(hooks), WriteOwnLine);
}

// A row's primary place: read by the display modes' driver (the engine reads
// again before each change it makes), or by one of its own without them.
template <typename Driver>
std::optional<std::pair<int, int>> PrimaryAtOf() {
  std::optional<DisplayReading> reading;
  if (Driver* live = LiveDriver<Driver>()) {
    reading = live->Read();
  } else {
    Driver driver;
    reading = driver.Read();
  }
  if (!reading || !reading->primary) return std::nullopt;
  return reading->primary->position;
}

// Registers a row for as long as the program runs: a backend's folder
// defines one at namespace scope beside its row.
class BackendRegistration {
 public:
  explicit BackendRegistration(const Backend& backend);
};

// Every registered row, of higher priority first (then by name).
const std::vector<const Backend*>& RegisteredBackends();

// The row named `name`; null when none is.
const Backend* BackendNamed(std::string_view name);

}  // namespace tollaven
