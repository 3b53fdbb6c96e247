// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/LoadFailure.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "window/UriAuthority.h"

namespace tollaven {
namespace {

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};

const char* IoErrorCause(int code) {
  switch (code) {
    case G_IO_ERROR_CONNECTION_REFUSED:
      return "connection refused";
    case G_IO_ERROR_HOST_UNREACHABLE:
      return "host unreachable";
    case G_IO_ERROR_NETWORK_UNREACHABLE:
      return "network unreachable";
    case G_IO_ERROR_TIMED_OUT:
      return "timed out";
    case G_IO_ERROR_HOST_NOT_FOUND:
      return "unknown host";
    case G_IO_ERROR_CONNECTION_CLOSED:
    case G_IO_ERROR_PARTIAL_INPUT:
      return "the server closed the connection";
    case G_IO_ERROR_NOT_FOUND:
      return "no such file";
    case G_IO_ERROR_PERMISSION_DENIED:
      return "permission denied";
    case G_IO_ERROR_IS_DIRECTORY:
      return "is a folder";
    default:
      return nullptr;
  }
}

// The engine follows at most this many redirects of one load.
constexpr int kEngineRedirects = 20;

std::optional<std::string> OwnWords(const GError* error) {
  if (error->domain == G_IO_ERROR) {
    if (const char* cause = IoErrorCause(error->code)) return cause;
  } else if (error->domain == G_RESOLVER_ERROR) {
    return error->code == G_RESOLVER_ERROR_TEMPORARY_FAILURE ? "host name lookup failed" : "unknown host";
  } else if (error->domain == G_TLS_ERROR) {
    return "TLS error: " + std::string(error->message);
  } else if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI)) {
    return "not an address the browser can show";
  } else if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT)) {
    return "port blocked by the browser";
  }
  return std::nullopt;
}

// GIO's own errors of a proxy that answered but would not pass the load on.
bool IsProxyRefusal(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PROXY_FAILED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PROXY_AUTH_FAILED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PROXY_NEED_AUTH) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PROXY_NOT_ALLOWED);
}

}  // namespace

bool IsUnreachable(const GError* error) {
  if (error->domain == G_RESOLVER_ERROR) return true;
  if (error->domain != G_IO_ERROR) return false;
  switch (error->code) {
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
    case G_IO_ERROR_TIMED_OUT:
    case G_IO_ERROR_HOST_NOT_FOUND:
      return true;
    default:
      return false;
  }
}

bool IsUnexplained(const GError* error) { return !OwnWords(error) && !IsProxyRefusal(error); }

std::string LoadErrorCause(const GError* error, const LoadContext& context) {
  const std::optional<std::string> words = OwnWords(error);
  if (!context.proxy.empty() && IsUnreachable(error)) {
    return "the proxy " + context.proxy + " cannot be reached: " + *words;
  }
  if (!context.proxy.empty() && IsProxyRefusal(error)) return "the proxy " + context.proxy + ": " + error->message;
  if (words) return *words;
  if (!context.networkProcessEnd.empty()) return context.networkProcessEnd;
  if (context.redirects >= kEngineRedirects) {
    return "more than " + std::to_string(context.redirects) + " redirects (a redirect loop)";
  }
  return error->message;
}

std::string TlsErrorCause(GTlsCertificateFlags errors) {
  static constexpr std::pair<GTlsCertificateFlags, const char*> kProblems[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, "unknown issuer"},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, "wrong host"},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, "not yet valid"},
      {G_TLS_CERTIFICATE_EXPIRED, "expired"},
      {G_TLS_CERTIFICATE_REVOKED, "revoked"},
      {G_TLS_CERTIFICATE_INSECURE, "insecure algorithm"},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, "invalid"},
  };
  std::string problems;
  for (const auto& [flag, problem] : kProblems) {
    if ((errors & flag) == 0) continue;
    if (!problems.empty()) problems += ", ";
    problems += problem;
  }
  return "TLS certificate not accepted" + (problems.empty() ? std::string() : ": " + problems);
}

std::string FailedAddress(const std::string& uri) {
  const std::unique_ptr<gchar, GFreeDeleter> path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
  return path ? std::string(path.get()) : WithHostAsWritten(uri);
}

std::string WithHostAsWritten(const std::string& uri) {
  const auto authority = AuthorityOf(uri);
  if (!authority) return uri;
  const std::size_t hostStart = authority->hostStart;
  if (hostStart < uri.size() && uri[hostStart] == '[') return uri;
  const std::size_t hostEnd = std::min(uri.find(':', hostStart), authority->end);
  const std::string host = uri.substr(hostStart, hostEnd - hostStart);
  if (!g_hostname_is_ascii_encoded(host.c_str())) return uri;
  const std::unique_ptr<gchar, GFreeDeleter> unicode(g_hostname_to_unicode(host.c_str()));
  if (!unicode || *unicode == '\0') return uri;
  return uri.substr(0, hostStart) + unicode.get() + uri.substr(hostEnd);
}

}  // namespace tollaven
