// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/LoginBoxes.h"

#include <memory>

namespace tollaven {
namespace {

constexpr const char* kHoldKey = "tollaven-login-box-hold";

struct OriginUnref {
  void operator()(WebKitSecurityOrigin* origin) const { webkit_security_origin_unref(origin); }
};
using Origin = std::unique_ptr<WebKitSecurityOrigin, OriginUnref>;

struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};

// protocol://host:port, which servers' credentials are kept by: one server.
std::string OriginKey(WebKitSecurityOrigin* origin) {
  if (origin == nullptr) return {};
  const char* protocol = webkit_security_origin_get_protocol(origin);
  const char* host = webkit_security_origin_get_host(origin);
  return std::string(protocol != nullptr ? protocol : "") + "://" + (host != nullptr ? host : "") + ":" +
         std::to_string(webkit_security_origin_get_port(origin));
}

}  // namespace

std::optional<std::string> LoginBoxes::Challenge(WebKitAuthenticationRequest* request) {
  // Before any box, the engine answers a challenge with the address's own
  // credentials; a retry then means the server refused them.
  const Origin origin(webkit_authentication_request_get_security_origin(request));
  const std::string key = OriginKey(origin.get());
  if (webkit_authentication_request_is_retry(request) && !boxesShown_.contains(key)) {
    return std::string("user name and password refused (HTTP status 401)");
  }
  boxesShown_.insert(key);
  auto* hold = new Hold{this, false};
  deadlines_.Hold();
  g_object_set_data_full(G_OBJECT(request), kHoldKey, hold, OnRequestGone);
  g_signal_connect_swapped(request, "authenticated", G_CALLBACK(OnAnswered), hold);
  g_signal_connect_swapped(request, "cancelled", G_CALLBACK(OnAnswered), hold);
  return std::nullopt;
}

std::string LoginBoxes::ChallengedAddress(WebKitAuthenticationRequest* request, const std::string& pageUri) {
  const Origin challenger(webkit_authentication_request_get_security_origin(request));
  const Origin page(webkit_security_origin_new_for_uri(pageUri.c_str()));
  if (challenger && page && OriginKey(challenger.get()) == OriginKey(page.get())) return pageUri;
  if (!challenger) return pageUri;
  const std::unique_ptr<gchar, GFree> origin(webkit_security_origin_to_string(challenger.get()));
  return origin ? std::string(origin.get()) + "/" : pageUri;
}

void LoginBoxes::OnAnswered(gpointer hold) { ReleaseHold(static_cast<Hold*>(hold)); }

// Wrong credentials typed into the box, or a load replaced: the engine drops
// the request without a signal.
void LoginBoxes::OnRequestGone(gpointer hold) {
  ReleaseHold(static_cast<Hold*>(hold));
  delete static_cast<Hold*>(hold);
}

void LoginBoxes::ReleaseHold(Hold* hold) {
  if (hold->released) return;
  hold->released = true;
  hold->owner->deadlines_.Release();
}

}  // namespace tollaven
