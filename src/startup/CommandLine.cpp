// SPDX-License-Identifier: MIT
#include "startup/CommandLine.h"

namespace tollaven {

void Split(const Text& commandLine, Text& siteArg, Text& resArg, FailurePolicy& policy) {
  const std::size_t pos = OneBasedPosition(commandLine, kResolutionSwitch);
  if (pos == 0) {
    policy.Do([&] { siteArg = commandLine; });
    return;
  }
  policy.Do([&] { resArg = commandLine.substr(pos - 1); });
  // The one character before the switch is its separator; a switch at the very
  // start leaves nothing to take, which fails and leaves siteArg as it was.
  policy.Do([&] { siteArg = Left(commandLine, static_cast<long>(pos) - 2); });
  policy.Do([&] { resArg = ReplaceAll(resArg, kResolutionSwitch, U""); });
}

}  // namespace tollaven
