// SPDX-License-Identifier: MIT
#pragma once

// What the kiosk says about a load the engine could not complete: a short
// cause in lower case, and the address in the form the operator wrote it.
// Implemented: network, name-lookup, TLS, file and engine-policy errors
// as their own words, a proxy named where it is what could not be reached;
// the end of the engine's network process and a load redirected without end
// in the kiosk's words where the engine has none of its own; any other
// error as the engine's message; host names in Unicode, as written, not in
// the engine's ASCII form.
// Not yet: the reason phrase of an HTTP status (WebKitGTK does not give it).

#include <gio/gio.h>

#include <string>

namespace tollaven {

// What the kiosk knows of a failed load beside the engine's error.
struct LoadContext {
  int redirects = 0;              // the redirects the load followed before it failed
  std::string proxy;              // the proxy the load goes through, empty for none
  std::string networkProcessEnd;  // how the engine's network process ended meanwhile, empty if it did not
};

std::string LoadErrorCause(const GError* error, const LoadContext& context = {});

// Whether the error says the far end could not be reached: where a proxy is
// used, that is the proxy.
bool IsUnreachable(const GError* error);
// Whether the error is one the kiosk has no words of its own for (the end of
// the engine's network process reads as such an error).
bool IsUnexplained(const GError* error);

// Every problem the flags name, e.g. "TLS certificate not accepted: unknown issuer, wrong host".
std::string TlsErrorCause(GTlsCertificateFlags errors);

// A file address as the local path it names; any other address as it is,
// its host as written (WithHostAsWritten).
std::string FailedAddress(const std::string& uri);

// `uri` with a host the engine gives in its ASCII form (punycode:
// "xn--bcher-kva.invalid") in the form an operator writes and searches for
// ("bücher.invalid"); everything else as it is.
std::string WithHostAsWritten(const std::string& uri);

}  // namespace tollaven
