// SPDX-License-Identifier: MIT
// The X11 backend: every session that is not Wayland's, XRandR on the
// primary output.
#include "platform/Backend.h"
#include "platform/x11/XRandrDriver.h"

namespace tollaven {
namespace {

const Backend kX11{
    .name = "x11",
    .windowSystem = WindowSystem::X11,
    .sign = {},
    .fallback = true,
    .displayModes = DisplayModesOf<XRandrDriver>,
    // GDK knows the primary output on X11.
    .primaryAt = nullptr,
    .keepAwake = KeepAwakeBy::ScreenSaverSuspended,
};
const BackendRegistration kRegistered(kX11);

}  // namespace
}  // namespace tollaven
