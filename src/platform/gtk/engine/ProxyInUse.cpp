// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/ProxyInUse.h"

#include <gio/gio.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "window/AddressCredentials.h"

namespace tollaven {
namespace {

constexpr std::chrono::seconds kPatience{2};
constexpr const char* kDirect = "direct://";

std::string FirstProxy(const std::string& uri) {
  gchar** proxies = g_proxy_resolver_lookup(g_proxy_resolver_get_default(), uri.c_str(), nullptr, nullptr);
  std::string proxy;
  for (gchar** each = proxies; each != nullptr && *each != nullptr && proxy.empty(); ++each) {
    if (g_strcmp0(*each, kDirect) != 0) proxy = *each;
  }
  g_strfreev(proxies);
  return WithoutPassword(proxy);
}

}  // namespace

std::string ProxyInUse(const std::string& uri) {
  auto answer = std::make_shared<std::promise<std::string>>();
  std::future<std::string> proxy = answer->get_future();
  // A lookup that does not end in time goes on by itself, and its answer to nobody.
  std::thread([answer, uri] { answer->set_value(FirstProxy(uri)); }).detach();
  return proxy.wait_for(kPatience) == std::future_status::ready ? proxy.get() : std::string();
}

}  // namespace tollaven
