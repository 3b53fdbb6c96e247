// SPDX-License-Identifier: MIT
#pragma once

// The browser engine's settings for the machine the kiosk runs on.
// Implemented:
//  - accelerated compositing only where a GPU renders: with software GL
//    (Mesa's llvmpipe/softpipe, or no usable EGL device) compositing costs
//    tens of MiB and a long CPU burst after every load for nothing, so the
//    policy is NEVER; with a GPU, WebKit's own default (ALWAYS) stays;
//  - the renderer is told from EGL's device list (EGL_EXT_device_query),
//    which loads no GL driver: about 1 ms and under 1 MiB, where creating
//    a GL context to read GL_RENDERER takes 35-45 ms and 17 MiB;
//  - LIBGL_ALWAYS_SOFTWARE or GALLIUM_DRIVER=llvmpipe/softpipe count as
//    software; a render node the process cannot open does not count;
//  - an operator's choice through WebKit's own switches
//    (WEBKIT_FORCE_COMPOSITING_MODE, WEBKIT_DISABLE_COMPOSITING_MODE) wins:
//    the policy is then left alone;
//  - with compositing off, GTK draws the window through client-side images
//    (GDK_RENDERING=image), uploaded to the X server through shared memory:
//    on animated pages that takes about 5 % of the CPU off (the X server no
//    longer clears and composites a new pixmap for every frame) for about
//    5 MiB more (the client-side buffer); an operator's GDK_RENDERING wins;
//  - GTK's accessibility bridge stays wherever an accessibility bus can be
//    reached: a session bus (DBUS_SESSION_BUS_ADDRESS, $XDG_RUNTIME_DIR/bus),
//    one named (AT_SPI_BUS_ADDRESS), or, with neither, the one the X display
//    announces (its root window's AT_SPI_BUS, which at-spi-bus-launcher sets
//    where xinit or a bare display manager started a screen reader's bus),
//    whose address is then named in AT_SPI_BUS_ADDRESS: the engine's page
//    processes look for it nowhere else when there is no session bus;
//  - where none can be reached, no assistive technology can talk to the
//    kiosk, so the bridge is not loaded (NO_AT_BRIDGE=1); no bus is ever
//    started for it;
//  - where no session bus can be reached, DBUS_SESSION_BUS_ADDRESS names
//    none ("disabled:"), so that neither GLib nor libdbus, in this process
//    or the engine's, autolaunches one: on X with dbus-x11 installed that
//    would leave dbus-launch, a session bus and an accessibility bus running
//    after the kiosk and its X server have ended.
// Not yet: telling a GPU too weak to pay for compositing from a strong one.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tollaven {

// One EGL device as EGL describes it.
struct EglDevice {
  std::string extensions;  // EGL_EXTENSIONS of the device
  std::string renderNode;  // EGL_DRM_RENDER_NODE_FILE_EXT, empty if none
};

enum class Renderer { Software, Hardware, Unknown };

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
using NodeUsable = std::function<bool(const std::string& path)>;
using PathExists = std::function<bool(const std::string& path)>;

// `devices` is nullopt when EGL's device list could not be read.
Renderer ClassifyRenderer(const std::optional<std::vector<EglDevice>>& devices, const EnvironmentLookup& environment,
                          const NodeUsable& usable);

// The policy to set, or nullopt to keep WebKit's own choice.
std::optional<WebKitHardwareAccelerationPolicy> AccelerationPolicyFor(Renderer renderer,
                                                                      const EnvironmentLookup& environment);

// The accessibility bus the display announces, asked only where neither a
// session bus nor AT_SPI_BUS_ADDRESS gives one.
using AnnouncedBus = std::function<std::optional<std::string>()>;

// The environment to set before GTK and WebKit start, for the policy chosen:
// name and value, leaving out what the operator has already set.
std::vector<std::pair<std::string, std::string>> EnvironmentFor(
    const std::optional<WebKitHardwareAccelerationPolicy>& policy, const EnvironmentLookup& environment,
    const PathExists& exists, const AnnouncedBus& announced);

// The machine's EGL devices, read through the libEGL the engine loads.
std::optional<std::vector<EglDevice>> QueryEglDevices();

// Call at the very start, before GTK or WebKit run (and before any thread):
// sets EnvironmentFor's variables. Where compositing is off,
// WEBKIT_DISABLE_COMPOSITING_MODE makes WebKit skip its compositing set-up in
// this process (about 80 ms of view creation) and in the page processes it
// starts, which inherit it; GDK_RENDERING is read when GTK starts. The media
// player's switches (MediaEngineSettings) are set here too.
void PrepareEngine(const AnnouncedBus& announced);

// Sets the acceleration policy on `settings` by the same decision.
void ApplyEngineSettings(WebKitSettings* settings);

}  // namespace tollaven
