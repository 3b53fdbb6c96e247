// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "window/PageSilence.h"

namespace tollaven {
namespace {

using namespace std::chrono_literals;
using Clock = PageSilence::Clock;

const Clock::time_point kStart{};

// The kiosk's way of asking: once a second, one question at a time, for
// `length`; `busy(t)` says whether the page's script holds its thread at t.
// Returns when the silence first reached the bound, if it did.
std::optional<Clock::duration> Ask(PageSilence& silence, Clock::duration length,
                                   const std::function<bool(Clock::duration)>& busy) {
  bool asking = false;
  for (Clock::duration t = 0ms; t <= length; t += 100ms) {
    if (asking && !busy(t)) {
      silence.Answered();
      asking = false;
    }
    if (silence.Hung(kStart + t)) return t;
    if (!asking && t % 1s == 0ms) {
      silence.Asked(kStart + t);
      asking = true;
    }
  }
  return std::nullopt;
}

TEST(PageSilence, APageWhoseScriptNeverReturnsIsHungOnceTheBoundHasPassed) {
  PageSilence silence(15s);
  const auto hung = Ask(silence, 60s, [](Clock::duration t) { return t >= 5s; });
  ASSERT_TRUE(hung);
  EXPECT_GE(*hung, 20s);
  EXPECT_LE(*hung, 21s);
}

TEST(PageSilence, ABusyPageThatAnswersBetweenItsTasksIsNeverHung) {
  // A 4 s busy loop every 6 s, and one of 14 s under a 15 s bound.
  PageSilence silence(15s);
  EXPECT_FALSE(Ask(silence, 120s, [](Clock::duration t) { return t % 6s >= 2s; }));
  PageSilence slow(15s);
  EXPECT_FALSE(Ask(slow, 60s, [](Clock::duration t) { return t >= 10s && t < 24s; }));
}

TEST(PageSilence, AScriptDialogHoldsTheCountUntilItCloses) {
  PageSilence silence(15s);
  silence.Asked(kStart);
  silence.Hold();
  EXPECT_FALSE(silence.Hung(kStart + 100s)) << "a dialog shown for long is its own bound's";
  silence.Release(kStart + 100s);
  EXPECT_FALSE(silence.Hung(kStart + 114s));
  EXPECT_TRUE(silence.Hung(kStart + 115s)) << "still no answer once the dialog closed";

  PageSilence answered(15s);
  answered.Asked(kStart);
  answered.Hold();
  answered.Answered();  // the visitor answered the dialog; the page runs on
  answered.Asked(kStart + 20s);
  EXPECT_TRUE(answered.Hung(kStart + 35s)) << "an answer ends the hold";
}

TEST(PageSilence, TheEnginesWordCountsAndANewDocumentStartsAfresh) {
  PageSilence silence(15s);
  silence.EngineSaysUnresponsive(kStart);
  EXPECT_TRUE(silence.Hung(kStart + 15s));
  silence.Answered();
  EXPECT_FALSE(silence.Hung(kStart + 60s));
  silence.Asked(kStart + 60s);
  silence.Forget();
  EXPECT_FALSE(silence.Hung(kStart + 90s)) << "asked of a document that is gone";
}

}  // namespace
}  // namespace tollaven
