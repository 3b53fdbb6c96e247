// SPDX-License-Identifier: MIT
#include "window/PageSilence.h"

namespace tollaven {

void PageSilence::Asked(Clock::time_point at) {
  if (!silentSince_) silentSince_ = at;
}

void PageSilence::EngineSaysUnresponsive(Clock::time_point at) { Asked(at); }

void PageSilence::Answered() {
  silentSince_.reset();
  held_ = false;
}

void PageSilence::Hold() { held_ = true; }

void PageSilence::Release(Clock::time_point at) {
  if (!held_) return;
  held_ = false;
  // Unanswered while the dialog showed: the silence starts as it closes.
  if (silentSince_) silentSince_ = at;
}

void PageSilence::Forget() { silentSince_.reset(); }

bool PageSilence::Hung(Clock::time_point now) const { return !held_ && silentSince_ && now - *silentSince_ >= bound_; }

}  // namespace tollaven
