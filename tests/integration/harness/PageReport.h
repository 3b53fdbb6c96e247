// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/Process.h"

namespace tollaven::harness {

// What one kiosk run's page saw, for tests that start the kiosk again and
// again under other settings on one server.
struct PageReport {
  std::string page;                 // the page's request target, query included (for HeaderSentWith)
  std::optional<std::string> seen;  // what the page reported; nullopt when it never did
  std::optional<int> status;        // the kiosk's exit status after SIGTERM
  std::string log;                  // what the kiosk wrote
};

// Shows `server`'s `path` (the server serves it) in a kiosk from `folder`
// with `env`, under a query of this run's own; the page reports by fetching
// "/report" + location.search + "&" + what it saw, which the server is set to
// answer here. The kiosk is stopped with SIGTERM once the report came, or
// after kPatience.
PageReport ReportOfOneRun(const KioskFolder& folder, HttpServer& server, const std::string& path,
                          const Environment& env);

}  // namespace tollaven::harness
