// SPDX-License-Identifier: MIT
#include "platform/gnome/GnomeSessionKeepAwake.h"

#include <cstdio>

#include "platform/posix/OwnStandardError.h"

namespace tollaven {
namespace {

constexpr const char* kService = "org.gnome.SessionManager";
constexpr const char* kPath = "/org/gnome/SessionManager";
constexpr const char* kInterface = "org.gnome.SessionManager";
// The session manager's inhibitor flag for "the session is not idle".
constexpr std::uint32_t kIdleFlag = 8;
// A session manager answers at once; a stuck one must not hold the window.
constexpr int kCallTimeoutMs = 2000;

constexpr const char* kAppId = "tollaven";
constexpr const char* kReason = "Kiosk showing a site";

bool NoSessionManager(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

}  // namespace

GnomeSessionKeepAwake::GnomeSessionKeepAwake(GDBusConnection* connection) {
  if (connection == nullptr) return;
  connection_ = G_DBUS_CONNECTION(g_object_ref(connection));
  GError* error = nullptr;
  // Wayland windows have no X id to name: 0.
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, kService, kPath, kInterface, "Inhibit", g_variant_new("(susu)", kAppId, 0U, kReason, kIdleFlag),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  if (reply != nullptr) {
    g_variant_get(reply, "(u)", &cookie_);
    g_variant_unref(reply);
    return;
  }
  if (!NoSessionManager(error)) {
    WriteOwnLine(std::string("the GNOME session manager does not keep the display on (") + error->message +
                 "); its idle settings may blank the display");
  }
  g_error_free(error);
}

GnomeSessionKeepAwake::~GnomeSessionKeepAwake() {
  if (connection_ == nullptr) return;
  // The session manager would drop it with the connection too, but a shared
  // connection may outlive this object.
  if (cookie_ != 0) {
    GVariant* reply = g_dbus_connection_call_sync(connection_, kService, kPath, kInterface, "Uninhibit",
                                                  g_variant_new("(u)", cookie_), nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
  }
  g_object_unref(connection_);
}

}  // namespace tollaven
