// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "display/DevMode.h"
#include "display/DisplayMode.h"
#include "display/DisplaySettings.h"

namespace tollaven {

// The recorded and requested display modes and the only code that changes
// the display. One instance lives for the whole process.
class DisplayModeControl {
 public:
  // `report` takes the line (without "tollaven: ") said about a requested
  // mode the display does not have; none is said without it.
  explicit DisplayModeControl(DisplaySettings& settings, std::function<void(const std::string&)> report = {})
      : settings_(settings), report_(std::move(report)) {}

  // Records the mode in force as originalMode.
  void SaveResolution();

  // Enumerates all modes, then requests exactly the given values as the
  // lasting setting. Throws RoundingFailure, before any change request,
  // when bits or frequency do not fit their fields.
  void SetResolution(const std::int32_t& width, const std::int32_t& height, const float& bitsPerPixel,
                     const float& frequency);

  // SetResolution with the four fields of originalMode.
  void Restore();

  // The display adapter's word, during a change request, that the display
  // has no mode like `asked` and keeps `inForce` (ChangeHooks::noSuchMode).
  // Said once on the report for a request with a size; a restore puts back
  // what was there and says nothing, and a request without a positive width
  // and height comes from a text start-up has already named.
  void NoSuchMode(const DevMode& asked, const DevMode& inForce);

  // The record a restore asks the display for: originalMode's values rounded
  // as SetResolution rounds them. Throws RoundingFailure as SetResolution does.
  DevMode OriginalRecord() const;

  DisplayMode originalMode;
  DisplayMode requestedMode;
  DevMode devMode;

 private:
  DisplaySettings& settings_;
  std::function<void(const std::string&)> report_;
  bool restoring_ = false;
  bool requestWithSize_ = false;  // while a change request with a positive size is with the adapter
};

}  // namespace tollaven
