// SPDX-License-Identifier: MIT
#include "window/RestoreAndExit.h"

#include <exception>
#include <utility>

namespace tollaven {

void RestoreAndExit::operator()(int status, const std::string& reason) {
  if (!restored_) {
    restored_ = true;
    try {
      display_.Restore();
    } catch (const std::exception&) {
      // The recorded mode cannot be requested (it does not fit the display
      // record); ending is still right.
    }
  }
  if (!reason.empty()) runtime_.Report(reason);
  if (beforeEnd_) std::exchange(beforeEnd_, nullptr)();
  runtime_.Terminate(status);
}

}  // namespace tollaven
