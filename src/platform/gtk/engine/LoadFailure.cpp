// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/LoadFailure.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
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

}  // namespace

std::string LoadErrorCause(const GError* error) {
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
