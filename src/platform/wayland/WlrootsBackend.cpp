// SPDX-License-Identifier: MIT
// The wlroots backend (sway, labwc, phoc): wlr-output-management. Also every
// Wayland compositor that shows no other backend's sign: there the driver
// finds no output manager, leaves the display alone and says so.
#include "platform/Backend.h"
#include "platform/wayland/WlrOutputDriver.h"

namespace tollaven {
namespace {

const Backend kWlroots{
    .name = "wlroots",
    .windowSystem = WindowSystem::Wayland,
    .sign = {BackendSign::Where::WaylandGlobal, "zwlr_output_manager_v1"},
    // Tried first: a compositor offering KDE's protocol too is served by
    // the one most compositors speak.
    .priority = 30,
    .fallback = true,
    .displayModes = DisplayModesOf<WlrOutputDriver>,
    .primaryAt = PrimaryAtOf<WlrOutputDriver>,
    .keepAwake = KeepAwakeBy::IdleInhibitor,
};
const BackendRegistration kRegistered(kWlroots);

}  // namespace
}  // namespace tollaven
