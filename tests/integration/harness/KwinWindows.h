// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace tollaven::harness {

// A window as KWin's org_kde_plasma_window_management tells a client of the
// test's own (offered when KWin runs without permission checks).
struct KwinWindow {
  std::string title;
  bool active = false;
  bool fullScreen = false;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Every window KWin manages now. Throws std::runtime_error when the
// compositor cannot be reached or offers no window management.
std::vector<KwinWindow> KwinWindows(const std::string& socket);

}  // namespace tollaven::harness
