// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "window/IdleReset.h"

namespace tollaven {
namespace {

using namespace std::chrono_literals;

// A visit: input makes the page the visitor's, the reset comes `after` the
// last input, once, and the page is nobody's until the next input.
TEST(IdleReset, TheClockStartsOverOnceAfterTheLastInputAndNeverForAPageNobodyTouched) {
  const IdleClock::Clock::time_point start{};
  IdleClock clock(60s);
  EXPECT_EQ(clock.Deadline(), std::nullopt) << "nobody has touched the site's page";
  EXPECT_FALSE(clock.StartOverAt(start + 24h));

  clock.OnInput(start + 10s);
  clock.OnInput(start + 30s);
  EXPECT_EQ(clock.Deadline(), start + 90s) << "from the last input";
  EXPECT_FALSE(clock.StartOverAt(start + 89s));
  EXPECT_TRUE(clock.StartOverAt(start + 90s));
  EXPECT_EQ(clock.Deadline(), std::nullopt);
  EXPECT_FALSE(clock.StartOverAt(start + 200s)) << "once for the visit";

  clock.OnInput(start + 300s);
  EXPECT_FALSE(clock.StartOverAt(start + 359s));
  EXPECT_TRUE(clock.StartOverAt(start + 400s)) << "a late check still starts over";
}

TEST(IdleReset, TheLineNamesTheIdleTimeAndTheSiteWithoutItsPassword) {
  EXPECT_EQ(IdleResetLine(60s, "http://intranet/board"), "idle for 60 s: showing http://intranet/board again");
  EXPECT_EQ(IdleResetLine(5s, "http://kiosk:secret@intranet/board"),
            "idle for 5 s: showing http://kiosk@intranet/board again");
}

}  // namespace
}  // namespace tollaven
