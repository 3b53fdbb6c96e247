// SPDX-License-Identifier: MIT
#pragma once

// Which display backend the program and its watcher run on, among the
// registered rows (Backend.h).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace tollaven {

using EnvironmentValue = std::function<std::optional<std::string>(const char* name)>;

// What the session offers, asked only when the answer decides.
struct SessionProbe {
  // The globals the compositor at WAYLAND_DISPLAY announces; nullopt when
  // no compositor answers there. The kiosk asks once GTK has started, and
  // answers from GDK's own connection.
  std::function<std::optional<std::vector<std::string>>()> waylandGlobals;
  // Whether a name on the session bus has an owner (false without a bus).
  std::function<bool(const char* busName)> sessionBusHas;
};

// GDK_BACKEND's first entry decides between X11 and Wayland when it names
// x11 or wayland, so an operator can force either; otherwise a set
// WAYLAND_DISPLAY whose compositor answers means Wayland, and anything else
// X11. Then, among that window system's rows by priority, the first whose
// sign the session shows, else its fallback (on Wayland the wlroots
// backend, which leaves a display it cannot change alone and says so).
const Backend& ChooseBackend(const EnvironmentValue& environment, const SessionProbe& probe);

// The window system by the same rule, before GTK starts (GTK is told which
// to open): `compositorAnswers` is asked only where WAYLAND_DISPLAY decides.
WindowSystem SessionWindowSystem(const EnvironmentValue& environment, const std::function<bool()>& compositorAnswers);

// The watcher's argument naming the backend ("--backend=x11"), and back;
// null for anything else.
std::string BackendArgument(const Backend& backend);
const Backend* BackendFromArgument(const std::string& argument);

// The real environment.
std::optional<std::string> ProcessEnvironment(const char* name);

}  // namespace tollaven
