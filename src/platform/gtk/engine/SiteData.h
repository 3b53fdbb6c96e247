// SPDX-License-Identifier: MIT
#pragma once

// Where the kiosk keeps what its sites store.
// Implemented:
//  - by default every site's data lasts from one start to the next: cookies
//    in `cookies.sqlite`, local storage, IndexedDB and the rest in the data
//    folder `$XDG_DATA_HOME/tollaven` (else `~/.local/share/tollaven`), the
//    HTTP cache in `$XDG_CACHE_HOME/tollaven` (else `~/.cache/tollaven`): an
//    intranet page behind a login form stays logged in across restarts (a
//    cookie set with an expiry date; one without, a session cookie, ends with
//    the kiosk as it ends with a browser that is closed); folders made here
//    are the user's alone (0700), as cookies hold logins;
//  - with TOLLAVEN_CLEAN_START set (any value but empty or "0") every start
//    is clean: the browser keeps all site data in memory only, reads none of
//    what those folders hold and writes nothing there.
// Not yet: a size bound on the kept data other than WebKit's own quotas.

#include <webkit2/webkit2.h>

#include <string>

#include "platform/BackendChoice.h"

namespace tollaven {

struct SiteDataPlace {
  bool kept = true;  // false: memory only, nothing written
  std::string dataFolder;
  std::string cacheFolder;
  std::string cookieFile;
};

// Where the data goes for this environment; `userData` and `userCache` are
// the user's data and cache folders (XDG_DATA_HOME, XDG_CACHE_HOME or their
// defaults below HOME).
SiteDataPlace SiteDataPlaceFor(const EnvironmentValue& environment, const std::string& userData,
                               const std::string& userCache);

// The browser context for the kiosk's web view, by SiteDataPlaceFor on the
// process's environment (a new reference).
WebKitWebContext* NewSiteDataContext();

}  // namespace tollaven
