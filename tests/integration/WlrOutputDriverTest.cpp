// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/ModeSwitchEngine.h"
#include "display/ScreenMode.h"
#include "harness/Compositor.h"
#include "harness/ModeRequest.h"
#include "harness/Process.h"
#include "harness/WaylandOutputs.h"
#include "platform/wayland/WlrOutputDriver.h"

namespace tollaven {
namespace {

using harness::Compositor;
using harness::ModeRequest;
using harness::OutputReading;

// What only wlroots asks of a driver: one configuration names every head, so
// the one that is not the primary must be sent again as it is. What every
// backend does alike is in DisplayDriverTest.
class TwoHeads : public testing::TestWithParam<Compositor::Kind> {
 protected:
  std::vector<OutputReading> Outputs() const {
    // sway's headless outputs tell the protocol nothing; its IPC knows.
    if (compositor_.kind() == Compositor::Kind::Sway) return harness::SwayOutputs(compositor_.SwaySocket());
    return harness::WlrRandr(compositor_.Env());
  }

  Compositor compositor_{GetParam(), 2};
  ModeSwitchEngine settings_{std::make_unique<WlrOutputDriver>(compositor_.Socket().c_str())};
};

TEST_P(TwoHeads, ChangesThePrimaryHeadAndKeepsTheOtherAsItIs) {
  // The second head, right of the first, in a state of its own.
  std::vector<std::string> command = {
      "wlr-randr", "--output",    "HEADLESS-2", "--custom-mode", "800x600@50Hz", "--pos", "1280,0", "--scale",
      "2",         "--transform", "90"};
  if (GetParam() == Compositor::Kind::Sway) {
    command = {"swaymsg", "-s", compositor_.SwaySocket(),
               "output HEADLESS-2 mode 800x600@50Hz position 1280 0 scale 2 transform 90"};
  }
  ASSERT_EQ(harness::Run(command, compositor_.Env()).status, 0);
  const OutputReading before = harness::Named(Outputs(), "HEADLESS-2");
  ASSERT_EQ(before.width, 800);
  ASSERT_EQ(before.transform, "90");

  const std::optional<ScreenMode> record = settings_.CurrentMode();
  ASSERT_TRUE(record);
  EXPECT_EQ(harness::DescribeMode(*record), "1280x1024@60") << "the head at the origin is the primary display";
  settings_.ChangeMode(ModeRequest(1024, 768, 60), Lasting::WhileTheServerRuns);
  const OutputReading primary = harness::Named(Outputs(), "HEADLESS-1");
  EXPECT_EQ(primary.width, 1024);
  EXPECT_EQ(primary.height, 768);

  const OutputReading after = harness::Named(Outputs(), "HEADLESS-2");
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);
  EXPECT_NEAR(after.refresh, before.refresh, 0.01);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_DOUBLE_EQ(after.scale, before.scale);
  EXPECT_EQ(after.transform, before.transform);
}

std::string KindName(const testing::TestParamInfo<Compositor::Kind>& info) { return harness::Name(info.param); }

INSTANTIATE_TEST_SUITE_P(Wlroots, TwoHeads, testing::Values(Compositor::Kind::Phoc, Compositor::Kind::Sway), KindName);

}  // namespace
}  // namespace tollaven
