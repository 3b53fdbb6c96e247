// SPDX-License-Identifier: MIT
#pragma once

// Printing without a dialog. A page's print request (window.print(), the
// PDF viewer's print button) would open GTK's print dialog, whose "Print to
// File" browses the whole file system; a ticket or receipt kiosk expects
// the page to come out of its printer.
// Implemented: the page goes to the system's default printer (CUPS's, or
// the one named by the user's lpoptions), with that printer's own paper and
// settings, without any dialog; printers that are not real ("Print to
// File") never count. With no default printer the request is refused. Each
// refusal, and a print the engine could not hand over, is told through
// `told`.
// Not yet: a bound on a print server that takes the connection and never
// answers (nothing prints, nothing is said).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "window/PageRequests.h"

namespace tollaven {

class SilentPrinting {
 public:
  using Told = std::function<void(const Refusal&)>;

  explicit SilentPrinting(Told told) : told_(std::move(told)) {}

  // From the view's print signal; `page` is the address shown.
  void Print(WebKitPrintOperation* operation, const std::string& page);

 private:
  Told told_;
};

}  // namespace tollaven
