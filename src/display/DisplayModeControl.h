// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "display/DisplayMode.h"
#include "display/DisplaySettings.h"
#include "display/ScreenMode.h"

namespace tollaven {

// The recorded and requested display modes and the only code that changes
// the display. One instance lives for the whole process.
class DisplayModeControl {
 public:
  // How long the kiosk's changes last: while the display server runs, also
  // after the program (the restore watcher and the next start rely on it).
  // Not saved: a saved kiosk mode would outlive a power cut and be recorded
  // by the next start as the operator's own, and GNOME asks to confirm a
  // saved change and puts the old mode back after 20 s when nobody does.
  static constexpr Lasting kChangesLast = Lasting::WhileTheServerRuns;

  // `report` takes the line (without "tollaven: ") said about a requested
  // mode the display does not have; none is said without it.
  explicit DisplayModeControl(DisplaySettings& settings, std::function<void(const std::string&)> report = {})
      : settings_(settings), report_(std::move(report)) {}

  // Records the mode in force as originalMode; all zero when it cannot be read.
  void SaveResolution();

  // Requests exactly the given values, bits and rate rounded half to even.
  // Throws RoundingFailure, before any change request, when bits do not fit
  // 16 signed bits or the rate 32.
  void SetResolution(const std::int32_t& width, const std::int32_t& height, const float& bitsPerPixel,
                     const float& frequency);

  // SetResolution with the four fields of originalMode.
  void Restore();

  // The display server said its outputs changed. When the primary output
  // is back after it was off or gone, the site's mode (the last one asked
  // for that no restore has put back since) is asked for again; that it
  // went and that it is back are said, where there is such a mode.
  // Returns whether the primary came back. A mode changed while the output
  // stays on is someone else's: it stays until a way out restores.
  bool OutputsChanged();

  // The engine's word, during a change request, that the display has no
  // mode of the size `asked` asks for and keeps `inForce`
  // (ChangeHooks::noSuchMode). Said once on the report for a request; a
  // restore puts back what was there and says nothing.
  void NoSuchMode(const ScreenMode& asked, const ScreenMode& inForce);

  // What a restore asks the display for: originalMode's values rounded as
  // SetResolution rounds them. Throws RoundingFailure as SetResolution does.
  ScreenMode OriginalRequest() const;

  DisplayMode originalMode;
  DisplayMode requestedMode;

 private:
  DisplaySettings& settings_;
  std::function<void(const std::string&)> report_;
  std::optional<ScreenMode> siteMode_;
  bool restoring_ = false;
  bool requesting_ = false;  // while a request that is not a restore is with the display
};

}  // namespace tollaven
