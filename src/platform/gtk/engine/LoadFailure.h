// SPDX-License-Identifier: MIT
#pragma once

// What the kiosk says about a load the engine could not complete: a short
// cause in lower case, and the address in the form the operator wrote it.
// Implemented: network, name-lookup, TLS, file and engine-policy errors
// as their own words; any other error as the engine's message; host names
// in Unicode, as written, not in the engine's ASCII form.
// Not yet: the reason phrase of an HTTP status (WebKitGTK does not give it).

#include <gio/gio.h>

#include <string>

namespace tollaven {

std::string LoadErrorCause(const GError* error);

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
