// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tollaven {

// What becomes of a frame's document that cannot be loaded (another site's
// widget, say): End ends the kiosk as a failed page does; Ignore writes its
// line and the page goes on. The page's own failures always end the kiosk.
enum class FrameErrors { End, Ignore };

// The bounds and choices an operator sets for the pages, through the
// environment.
struct PageSettings {
  std::chrono::seconds dialogTimeout{30};      // TOLLAVEN_DIALOG_TIMEOUT: a script dialog nobody answers
  std::chrono::seconds responseTimeout{30};    // TOLLAVEN_RESPONSE_TIMEOUT: a document's wait for its response
  std::chrono::seconds hungPageTimeout{15};    // TOLLAVEN_HUNG_PAGE_TIMEOUT: a page that stopped answering
  FrameErrors frameErrors = FrameErrors::End;  // TOLLAVEN_FRAME_ERRORS: "end" or "ignore"
  // TOLLAVEN_IDLE_RESET: how long without a visitor's input before the kiosk
  // starts over for the next one (IdleClock); 0 for never.
  std::chrono::seconds idleReset{0};
};

// The value of an environment variable, nullopt when it is not set.
using VariableLookup = std::function<std::optional<std::string>(const char* name)>;

// The settings `environment` holds; a value not taken keeps its default and
// adds one line to `complaints` saying so (unset and empty mean the default).
PageSettings PageSettingsFrom(const VariableLookup& environment, std::vector<std::string>& complaints);

}  // namespace tollaven
