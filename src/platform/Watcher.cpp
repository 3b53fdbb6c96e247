// SPDX-License-Identifier: MIT
#include "platform/Watcher.h"

#include "platform/BackendChoice.h"
#include "platform/posix/WatchAndRestore.h"

namespace tollaven {

int RunWatcher(int argc, const char* const* argv) {
  // tollaven-guard --backend=NAME WIDTH HEIGHT HZ [CLAIM-FD]: the kiosk
  // always names its backend; anything else is a usage the watcher refuses.
  const Backend* backend = argc > 1 ? BackendFromArgument(argv[1]) : nullptr;
  if (backend == nullptr) return 2;
  return WatchAndRestore(argc - 1, argv + 1, [backend] { return backend->displayModes({}); });
}

}  // namespace tollaven
