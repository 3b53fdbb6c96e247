// SPDX-License-Identifier: MIT
#include "platform/kde/KdeOutputDriver.h"

#include <vector>

#include "platform/kde/KdeOutputDevices.h"
#include "platform/kde/OutputOrder.h"
#include "platform/wayland/HeadModes.h"

namespace tollaven {

// Turns the connection's list of outputs into readings of one primary display and switches that
// display's mode. Read() refreshes the list, picks the primary and remembers its index and name.
// Apply() takes a new copy without refreshing and acts on what was remembered, so it needs an
// earlier Read() that found a primary.
KdeOutputDriver::KdeOutputDriver(const char* socket) : devices_(std::make_unique<KdeOutputDevices>(socket)) {}

KdeOutputDriver::~KdeOutputDriver() = default;

std::optional<Hindrance> KdeOutputDriver::WhyNot() {
  if (devices_->Usable()) return std::nullopt;
  return Hindrance{Hindrance::Kind::Unavailable,
                   "the Wayland compositor offers no KDE output management (kde_output_management_v2)"};
}

std::optional<DisplayReading> KdeOutputDriver::Read() {
  if (!devices_->Refresh()) return std::nullopt;
  const std::vector<HeadState> outputs = devices_->Outputs();
  primary_ = PrimaryOutput(outputs, devices_->Order());
  DisplayReading reading;
  // Without an enabled output the reading is still returned, just with no primary; nullopt is kept
  // for a compositor that did not answer.
  if (primary_) {
    // KWin takes no custom modes.
    reading.primary = AsPrimary(outputs[*primary_], false);
    primaryName_ = outputs[*primary_].name;
  }
  return reading;
}

ApplyAnswer KdeOutputDriver::Apply(const ModeSwitch& change) {
  const std::vector<HeadState> outputs = devices_->Outputs();
  // The name guards against shifted indices: if the primary was at 1 and output 0 has gone, index
  // 1 is now out of range or another output, and the answer is Stale.
  if (!primary_ || !change.listed || *primary_ >= outputs.size() || outputs[*primary_].name != primaryName_ ||
      *change.listed >= outputs[*primary_].modes.size()) {
    return {ApplyAnswer::Kind::Stale, "KWin's outputs changed"};
  }
  switch (devices_->SetMode(*primary_, *change.listed)) {
    case KdeOutputDevices::Answer::Applied:
      return {};
    case KdeOutputDevices::Answer::Failed:
      return {ApplyAnswer::Kind::Refused, "KWin answered failed"};
    case KdeOutputDevices::Answer::NoAnswer:
      break;
  }
  return {ApplyAnswer::Kind::NoAnswer, "no answer from KWin within 5 s"};
}

}  // namespace tollaven
