// SPDX-License-Identifier: MIT
#pragma once

// Which display backend the program and its watcher run on.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tollaven {

// X11, and the Wayland compositors by the way they change display modes.
enum class Backend { X11, Wlroots, Kde, Gnome };

using EnvironmentValue = std::function<std::optional<std::string>(const char* name)>;

// What the session offers, asked only when the answer decides.
struct SessionProbe {
  // The globals the compositor at WAYLAND_DISPLAY announces; nullopt when
  // no compositor answers there.
  std::function<std::optional<std::vector<std::string>>()> waylandGlobals;
  // Whether a name on the session bus has an owner (false without a bus).
  std::function<bool(const char* busName)> sessionBusHas;
};

// How a Wayland backend is known: by a global its compositor announces, or
// by a service on the session bus.
struct WaylandBackendSign {
  Backend backend;
  enum class Where { WaylandGlobal, SessionBus } where;
  const char* name;
};

// In the order they are tried; a compositor showing none of them gets the
// wlroots backend, which leaves the display alone and says so.
inline constexpr WaylandBackendSign kWaylandBackendSigns[] = {
    {Backend::Wlroots, WaylandBackendSign::Where::WaylandGlobal, "zwlr_output_manager_v1"},
    // KWin (KDE Plasma).
    {Backend::Kde, WaylandBackendSign::Where::WaylandGlobal, "kde_output_management_v2"},
    // Mutter (GNOME), which announces no global of its own for it.
    {Backend::Gnome, WaylandBackendSign::Where::SessionBus, "org.gnome.Mutter.DisplayConfig"},
};

// GDK_BACKEND's first entry decides between X11 and Wayland when it names
// x11 or wayland, so an operator can force either; otherwise a set
// WAYLAND_DISPLAY whose compositor answers means Wayland, and anything else
// X11. On Wayland, the first backend whose sign the session shows.
Backend ChooseBackend(const EnvironmentValue& environment, const SessionProbe& probe);

// Whether `backend` runs GTK on Wayland (else on X11).
bool IsWayland(Backend backend);

// The watcher's argument naming the backend ("--backend=x11"), and back;
// nullopt for anything else.
std::string BackendArgument(Backend backend);
std::optional<Backend> BackendFromArgument(const std::string& argument);

// The real environment.
std::optional<std::string> ProcessEnvironment(const char* name);

}  // namespace tollaven
