// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "display/DisplaySettings.h"

namespace tollaven::testing {

// A display with a fixed list of sizes that records every change request
// and, as the engine does, tells `noSuchMode` of a size it lacks.
class FakeDisplaySettings : public DisplaySettings {
 public:
  struct Change {
    ScreenMode mode;
    Lasting lasting;
  };

  std::vector<ScreenMode> modes{Mode(640, 480, 60), Mode(1024, 768, 60), Mode(1280, 1024, 60)};
  std::optional<ScreenMode> current = Mode(1280, 1024, 60);
  std::vector<Change> changes;
  std::function<void(const ScreenMode& asked, const ScreenMode& inForce)> noSuchMode;
  PrimaryLook look;  // what the next LookAtPrimary answers

  static ScreenMode Mode(std::int64_t width, std::int64_t height, std::int64_t hz, std::int64_t bits = 32) {
    return {width, height, hz, bits};
  }

  std::optional<ScreenMode> CurrentMode() override { return current; }
  PrimaryLook LookAtPrimary() override { return std::exchange(look, PrimaryLook{}); }
  void ChangeMode(const ScreenMode& mode, Lasting lasting) override {
    changes.push_back({mode, lasting});
    for (const ScreenMode& each : modes) {
      if (each.width == mode.width && each.height == mode.height) return;
    }
    if (noSuchMode && mode.width > 0 && mode.height > 0) noSuchMode(mode, current.value_or(ScreenMode{}));
  }
};

}  // namespace tollaven::testing
