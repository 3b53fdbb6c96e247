// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "harness/ScreenSaver.h"
#include "harness/Waits.h"
#include "harness/XServer.h"
#include "platform/x11/XScreenSaverKeepAwake.h"

namespace tollaven {
namespace {

using namespace std::chrono_literals;
using harness::ReadScreenSaver;

constexpr int kTimeout = 2;

// The operator's short screen saver: one already on goes off when the hold
// begins, none comes on for as long as it lasts however long no one touches
// the display, and the saver comes on again by itself once it ends, with the
// operator's settings as they were.
TEST(XScreenSaverKeepAwake, HoldsTheScreenSaverOffAndLeavesTheOperatorsSettings) {
  harness::XServer x;
  harness::SetScreenSaverTimeout(x.Display(), kTimeout);
  ASSERT_TRUE(harness::WaitUntil([&] { return ReadScreenSaver(x.Display()).on; }, 15s))
      << "the screen saver never came on by itself";
  {
    XScreenSaverKeepAwake awake(x.Display().c_str());
    EXPECT_TRUE(awake.Holding());
    EXPECT_TRUE(harness::WaitUntil([&] { return !ReadScreenSaver(x.Display()).on; }, 5s))
        << "the screen saver already on stayed on";
    ASSERT_TRUE(harness::WaitUntil(
        [&] { return ReadScreenSaver(x.Display()).idle >= 2 * std::chrono::seconds(kTimeout); }, 15s));
    EXPECT_FALSE(ReadScreenSaver(x.Display()).on) << "idle for twice the timeout, and the screen saver came on";
  }
  EXPECT_TRUE(harness::WaitUntil([&] { return ReadScreenSaver(x.Display()).on; }, 15s))
      << "released, and the screen saver never came back";
  const harness::ScreenSaverReading settings = ReadScreenSaver(x.Display());
  EXPECT_EQ(settings.timeout, kTimeout);
  EXPECT_EQ(settings.cycle, kTimeout);
}

// A server without the extension holds nothing, says why once, and goes on.
TEST(XScreenSaverKeepAwake, WithoutTheExtensionSaysSoOnce) {
  harness::XServer x(1280, 1024, 24, {"-extension", "MIT-SCREEN-SAVER"});
  testing::internal::CaptureStderr();
  {
    XScreenSaverKeepAwake awake(x.Display().c_str());
    EXPECT_FALSE(awake.Holding());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tollaven: the X server offers no screen saver control (MIT-SCREEN-SAVER 1.1); "
            "its screen saver and power settings may blank the display\n");
}

}  // namespace
}  // namespace tollaven
