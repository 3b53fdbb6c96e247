// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace tollaven {

// A mode in whole numbers, as the program records one and asks for one:
// size in pixels, refresh in whole hertz (0: none given) and bits per pixel.
struct ScreenMode {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t hz = 0;
  std::int64_t bitsPerPixel = 0;
  bool operator==(const ScreenMode&) const = default;
};

// How long a change of mode lasts.
enum class Lasting {
  // After the program too, until the display server ends (every backend).
  WhileTheServerRuns,
  // Also as the display server's saved setting, for its next start, where it
  // keeps one (GNOME's monitors.xml); elsewhere as WhileTheServerRuns.
  Saved,
};

}  // namespace tollaven
