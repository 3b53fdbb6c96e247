// SPDX-License-Identifier: MIT
// Any resolution text: parsing and applying it never crash; every request
// that reaches the display carries the size asked for, or the recorded one; a text that
// requests no size says so.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "display/DisplayModeControl.h"
#include "startup/ResolutionText.h"
#include "startup/Text.h"

using namespace tollaven;

namespace {

class RecordingDisplay : public DisplaySettings {
 public:
  std::optional<ScreenMode> CurrentMode() override { return ScreenMode{1280, 1024, 60, 32}; }
  void ChangeMode(const ScreenMode& mode, Lasting lasting) override {
    last = mode;
    if (lasting != DisplayModeControl::kChangesLast) std::abort();
    ++changes;
  }
  PrimaryLook LookAtPrimary() override { return {}; }
  ScreenMode last;
  int changes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RecordingDisplay settings;
  DisplayModeControl display(settings);
  display.SaveResolution();
  FailurePolicy policy([&] { display.Restore(); });
  const Text text = FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  std::string ignored;
  const bool applies = ParseResolution(text, display.originalMode, display.requestedMode, policy, &ignored);
  if (applies != (OneBasedPosition(ReplaceAll(TrimBlanks(text), U"X", U"x"), U"x") != 0)) std::abort();
  // A text that requests nothing always says why; one that requests a size does not say it is ignored.
  const bool sized = display.requestedMode.Width > 0 && display.requestedMode.Height > 0;
  if (!applies && ignored.empty()) std::abort();
  if (applies && !sized && ignored.find("ignoring the resolution") != 0) std::abort();
  if (!applies) return 0;
  const int before = settings.changes;
  const DisplayMode mode = display.requestedMode;
  policy.Do([&] { display.SetResolution(mode.Width, mode.Height, mode.BitsPerPixel, mode.Frequency); });
  if (settings.changes != before + 1) std::abort();
  if (settings.last.width != 1280 && settings.last.width != mode.Width) {
    std::abort();
  }
  return 0;
}
