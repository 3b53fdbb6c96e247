// SPDX-License-Identifier: MIT
#include "platform/Watcher.h"

#include <memory>

#include "platform/BackendChoice.h"
#include "platform/gnome/MutterDisplaySettings.h"
#include "platform/kde/KdeOutputDisplaySettings.h"
#include "platform/posix/RestoreGuard.h"
#include "platform/wayland/WlrOutputDisplaySettings.h"
#include "platform/x11/XRandrDisplaySettings.h"

namespace tollaven {
namespace {

// The display modes of each backend, as the watcher opens them: a row a
// backend, linking only what the watcher needs.
struct WatcherBackend {
  Backend backend;
  std::unique_ptr<DisplaySettings> (*connect)();
};

template <typename Settings>
std::unique_ptr<DisplaySettings> Connect() {
  return std::make_unique<Settings>();
}

constexpr WatcherBackend kWatcherBackends[] = {
    {Backend::X11, Connect<XRandrDisplaySettings>},
    {Backend::Wlroots, Connect<WlrOutputDisplaySettings>},
    {Backend::Kde, Connect<KdeOutputDisplaySettings>},
    {Backend::Gnome, Connect<MutterDisplaySettings>},
};

}  // namespace

int RunRestoreGuard(int argc, const char* const* argv) {
  // tollaven-guard --backend=NAME WIDTH HEIGHT HZ; without the backend, X11.
  Backend backend = Backend::X11;
  if (argc > 1) {
    if (const auto named = BackendFromArgument(argv[1])) {
      backend = *named;
      --argc;
      ++argv;
    }
  }
  for (const WatcherBackend& row : kWatcherBackends) {
    if (row.backend == backend) return RunWatcher(argc, argv, row.connect);
  }
  return RunWatcher(argc, argv, Connect<XRandrDisplaySettings>);
}

}  // namespace tollaven
