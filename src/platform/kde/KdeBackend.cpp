// SPDX-License-Identifier: MIT
// The KDE Plasma backend (KWin): KDE's output devices and management.
#include "platform/Backend.h"
#include "platform/kde/KdeOutputDriver.h"

namespace tollaven {
namespace {

const Backend kKde{
    .name = "kde",
    .windowSystem = WindowSystem::Wayland,
    .sign = {BackendSign::Where::WaylandGlobal, "kde_output_management_v2"},
    .priority = 20,
    .displayModes = DisplayModesOf<KdeOutputDriver>,
    .primaryAt = PrimaryAtOf<KdeOutputDriver>,
    // KWin offers idle-inhibit, as wlroots compositors do.
    .keepAwake = KeepAwakeBy::IdleInhibitor,
};
const BackendRegistration kRegistered(kKde);

}  // namespace
}  // namespace tollaven
