// SPDX-License-Identifier: MIT
#pragma once

// The proxy the engine's network process sends a load through: the
// system's choice, which GIO's default proxy resolver makes for the kiosk
// as for the engine (http_proxy, https_proxy, no_proxy and the like,
// GNOME's proxy settings, a PAC file).
// Implemented: the first proxy the resolver names for an address, without
// its password; none for a direct connection. The answer is waited for at
// most 2 s (a PAC file may have to be fetched), after which none is named.
// Not yet: a proxy the operator set in the engine itself (the kiosk sets none).

#include <string>

namespace tollaven {

// The proxy for `uri`, e.g. "http://proxy.intranet:3128"; empty for none.
std::string ProxyInUse(const std::string& uri);

}  // namespace tollaven
