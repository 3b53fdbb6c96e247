// SPDX-License-Identifier: MIT
// The GNOME backend (Mutter on Wayland): Mutter's DisplayConfig on the
// session bus.
#include "platform/Backend.h"
#include "platform/gnome/MutterDriver.h"

namespace tollaven {
namespace {

const Backend kGnome{
    .name = "gnome",
    .windowSystem = WindowSystem::Wayland,
    // Mutter announces no global of its own for it.
    .sign = {BackendSign::Where::SessionBus, "org.gnome.Mutter.DisplayConfig"},
    // Tried last: its sign costs a round trip to the bus.
    .priority = 10,
    .displayModes = DisplayModesOf<MutterDriver>,
    .primaryAt = PrimaryAtOf<MutterDriver>,
    // Mutter has no idle-inhibit.
    .keepAwake = KeepAwakeBy::SessionInhibitor,
};
const BackendRegistration kRegistered(kGnome);

}  // namespace
}  // namespace tollaven
