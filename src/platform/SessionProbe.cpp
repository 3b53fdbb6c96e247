// SPDX-License-Identifier: MIT
#include "platform/SessionProbe.h"

#include <gio/gio.h>
#include <wayland-client.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/SessionBus.h"
#include "platform/wayland/CompositorConnection.h"
#include "platform/wayland/Owned.h"

namespace tollaven {
namespace {

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  static_cast<std::vector<std::string>*>(data)->emplace_back(interface);
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

std::optional<std::vector<std::string>> WaylandGlobals() {
  CompositorConnection display = ConnectToCompositor(nullptr);
  if (!display) return std::nullopt;
  std::vector<std::string> globals;
  {
    const Owned<wl_registry, wl_registry_destroy> registry(wl_display_get_registry(display.get()));
    wl_registry_add_listener(registry.get(), &kRegistryListener, &globals);
    if (wl_display_roundtrip(display.get()) < 0) return std::nullopt;
  }
  // With its registry gone it serves the display driver, which connects next.
  KeepCompositorConnection(std::move(display));
  return globals;
}

bool SessionBusHas(const char* busName) {
  const BusConnection bus = ConnectToBus(SessionBusAddress());
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", busName),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

}  // namespace

SessionProbe RealSessionProbe() { return SessionProbe{WaylandGlobals, SessionBusHas}; }

}  // namespace tollaven
