// SPDX-License-Identifier: MIT
#include "platform/gtk/shell/TickThread.h"

#include <time.h>

#include <utility>

namespace tollaven {
namespace {

// A dedicated thread sleeps to evenly spaced absolute deadlines, asks due_ at each one, and hands
// act_ to the GTK main loop as a high-priority idle callback. The flag posted_ links the two
// threads: the tick that sets it queues the callback, and RunAct clears it after act_ returns, so
// callbacks do not pile up behind a slow main loop.
constexpr long kTickNanoseconds = 1'000'000;
constexpr long kSecond = 1'000'000'000;

}  // namespace

TickThread::TickThread(std::function<bool()> due, std::function<void()> act)
    : due_(std::move(due)), act_(std::move(act)), thread_([this] { Run(); }) {}

TickThread::~TickThread() {
  stopping_ = true;
  thread_.join();
}

void TickThread::Run() {
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  while (!stopping_) {
    next.tv_nsec += kTickNanoseconds;
    if (next.tv_nsec >= kSecond) {
      next.tv_nsec -= kSecond;
      ++next.tv_sec;
    }
    // A signal can end the sleep early; retrying with the same absolute deadline keeps the tick's
    // length.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {
    }
    if (due_() && !posted_.exchange(true)) g_idle_add_full(G_PRIORITY_HIGH, RunAct, this, nullptr);
  }
}

gboolean TickThread::RunAct(gpointer self) {
  auto* tick = static_cast<TickThread*>(self);
  tick->act_();
  tick->posted_ = false;
  return G_SOURCE_REMOVE;
}

}  // namespace tollaven
