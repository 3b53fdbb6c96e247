// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/ChangeHooks.h"
#include "display/DisplayDriver.h"
#include "display/DisplaySettings.h"

namespace tollaven {

// The rules of changing the primary display's mode, the same on every
// backend, over one backend's DisplayDriver:
//  - a request takes one of the primary's listed modes (ChooseListed), or,
//    on an output that takes any size, that size as a custom mode up to
//    16384 pixels a side;
//  - a request for the mode in force asks the display for nothing: on real
//    monitors a needless modeset blanks the screen for a second or more;
//  - a size the display lacks is told to the hooks' noSuchMode, and the hooks'
//    beforeFirstChange runs just before the first real change;
//  - a display that cannot be changed at all (no server, no interface for
//    it, changes forbidden) is said once for each of the two, at the first
//    request with a size;
//  - a server whose state went stale between the read and the apply is read
//    again and asked once more;
//  - a refusal, also the second stale answer, is one line, the same on
//    every backend, with the server's reason; so is an apply with no answer.
// A request of no size (a restore before anything was recorded) asks nothing
// and says nothing. Lines go to `report` without "tollaven: ".
class ModeSwitchEngine final : public DisplaySettings {
 public:
  using Report = std::function<void(const std::string& line)>;

  explicit ModeSwitchEngine(std::unique_ptr<DisplayDriver> driver, ChangeHooks hooks = {}, Report report = {});

  void SetHooks(ChangeHooks hooks) { hooks_ = std::move(hooks); }
  DisplayDriver& Driver() { return *driver_; }

  std::optional<ScreenMode> CurrentMode() override;
  void ChangeMode(const ScreenMode& request, Lasting lasting) override;
  PrimaryLook LookAtPrimary() override;

 private:
  // Says why no change can be made, once for each kind; false when one can.
  bool CannotChange();
  void Tell(const std::string& line) const;

  std::unique_ptr<DisplayDriver> driver_;
  ChangeHooks hooks_;
  Report report_;
  bool toldUnavailable_ = false;
  bool toldForbidden_ = false;
  // The output the last request went to, and whether it was the primary at
  // the last look; it is taken to be on until a look finds it is not.
  std::optional<std::string> requestedOn_;
  bool requestedOnIsPrimary_ = true;
};

}  // namespace tollaven
