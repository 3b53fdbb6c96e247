// SPDX-License-Identifier: MIT
#include "platform/gtk/shell/IdleWatch.h"

#include <algorithm>
#include <utility>

namespace tollaven {

// Input moves the deadline in clock_ and starts a timer only if none runs; a timer that comes too
// early is followed by another for the time left.
IdleWatch::IdleWatch(std::chrono::seconds after, std::function<void(std::chrono::seconds)> startOver)
    : clock_(after), startOver_(std::move(startOver)) {}

IdleWatch::~IdleWatch() {
  if (timer_ != 0) g_source_remove(timer_);
}

void IdleWatch::OnInput() {
  clock_.OnInput(IdleClock::Clock::now());
  if (timer_ == 0) Arm();
}

void IdleWatch::Arm() {
  const auto deadline = clock_.Deadline();
  if (!deadline) return;
  // Rounded up so the timer does not fire before the deadline: 1.2 ms waits 2. A deadline already
  // past waits 0, as a negative count would become a huge guint.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - IdleClock::Clock::now());
  timer_ =
      g_timeout_add(static_cast<guint>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0)), OnDeadline, this);
}

gboolean IdleWatch::OnDeadline(gpointer self) {
  auto* watch = static_cast<IdleWatch*>(self);
  // Cleared first: this source ends on return, and Arm may store a new id below.
  watch->timer_ = 0;
  if (watch->clock_.StartOverAt(IdleClock::Clock::now())) {
    watch->startOver_(watch->clock_.after());
  } else {
    watch->Arm();
  }
  return G_SOURCE_REMOVE;
}

}  // namespace tollaven
