// SPDX-License-Identifier: MIT
// Any command line: the split and the resolve never crash, keep every
// character, and always give a target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "startup/CommandLine.h"
#include "startup/LaunchTarget.h"
#include "startup/Text.h"

using namespace tollaven;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Text commandLine = FromUtf8(bytes);
  if (ToUtf8(commandLine) != bytes) std::abort();

  int failures = 0;
  FailurePolicy policy([&] { ++failures; });
  Text siteArg;
  Text resArg;
  Split(commandLine, siteArg, resArg, policy);
  if (OneBasedPosition(commandLine, kResolutionSwitch) == 0 && (siteArg != commandLine || !resArg.empty()))
    std::abort();
  if (siteArg.size() > commandLine.size() || failures > 1) std::abort();

  bool isUrl = false;
  const Text target = Resolve(siteArg, U"/opt/tollaven", isUrl);
  if (target.empty()) std::abort();
  return 0;
}
