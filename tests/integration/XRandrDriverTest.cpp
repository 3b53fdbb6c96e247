// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/ModeSwitchEngine.h"
#include "display/ScreenMode.h"
#include "harness/ModeRequest.h"
#include "harness/XServer.h"
#include "harness/Xrandr.h"
#include "platform/x11/XRandrDriver.h"

namespace tollaven {
namespace {

using harness::Scan;

using harness::ModeRequest;

double Dpi(int pixels, int mm) { return pixels * 25.4 / mm; }

// What only X11 has: modes of any timing, interlaced and doublescan ones
// among them, and a screen that must be made to fit the new mode. What every
// backend does alike is in DisplayDriverTest.
class XRandrDriverTest : public ::testing::Test {
 protected:
  const std::string& Display() const { return server_.Display(); }

  // The server's own view: output mode, screen size and DPI all follow.
  void ExpectShows(int width, int height, double hz) {
    const harness::OutputMode mode = harness::CurrentMode(Display());
    EXPECT_EQ(mode.width, width);
    EXPECT_EQ(mode.height, height);
    EXPECT_NEAR(mode.refresh, hz, 0.01);
    const harness::ScreenGeometry screen = harness::QueryScreen(Display());
    EXPECT_EQ(screen.width, width);
    EXPECT_EQ(screen.height, height);
    EXPECT_NEAR(Dpi(screen.width, screen.widthMm), initialDpi_, 1.0);
    EXPECT_NEAR(Dpi(screen.height, screen.heightMm), initialDpi_, 1.0);
  }

  harness::XServer server_;
  ModeSwitchEngine settings_{std::make_unique<XRandrDriver>(server_.Display().c_str())};
  double initialDpi_ = [this] {
    const auto screen = harness::QueryScreen(Display());
    return Dpi(screen.height, screen.heightMm);
  }();
};

TEST_F(XRandrDriverTest, ReadsTheOutputsModesInOrderAtTheRatesXrandrGives) {
  struct Added {
    int width, height, hz;
    Scan scan;
  };
  const std::vector<Added> added = {
      {1024, 768, 75, Scan::Progressive}, {1024, 768, 87, Scan::Interlaced}, {320, 240, 72, Scan::DoubleScan}};
  for (const auto& mode : added) harness::AddMode(Display(), mode.width, mode.height, mode.hz, mode.scan);

  const auto expected = harness::QueryRandr(Display()).modes;
  ASSERT_GT(expected.size(), added.size());
  XRandrDriver driver(Display().c_str());
  const auto reading = driver.Read();
  ASSERT_TRUE(reading && reading->primary);
  EXPECT_EQ(reading->bitsPerPixel, 32);
  const std::vector<OutputMode>& listed = reading->primary->modes;
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(listed[i].width, expected[i].width);
    EXPECT_EQ(listed[i].height, expected[i].height);
    EXPECT_NEAR(listed[i].hz, expected[i].refresh, 0.01);
  }
  // Added modes come last, at the rate they were made for.
  for (std::size_t i = 0; i < added.size(); ++i) {
    const OutputMode& mode = listed[listed.size() - added.size() + i];
    EXPECT_EQ(mode.width, added[i].width);
    EXPECT_NEAR(mode.hz, added[i].hz, 0.01);
  }
}

// The screen grows before a larger mode and shrinks after a smaller one, at
// the DPI it had, as xrandr makes it.
TEST_F(XRandrDriverTest, TheScreenFitsEveryModeAtTheSameDpi) {
  const std::optional<ScreenMode> original = settings_.CurrentMode();
  ASSERT_TRUE(original);
  ASSERT_TRUE(original);
  struct Step {
    ScreenMode request;
    int width, height;
    double hz;
  };
  const std::vector<Step> steps = {
      {ModeRequest(1024, 768, 60), 1024, 768, 60.0},
      {ModeRequest(1920, 1200, 60, 16), 1920, 1200, 60.0},  // larger than the screen was at start
      {ModeRequest(640, 480, 0), 640, 480, 60.0},
      {*original, 1280, 1024, 60.0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(harness::DescribeMode(step.request));
    settings_.ChangeMode(step.request, Lasting::WhileTheServerRuns);
    ExpectShows(step.width, step.height, step.hz);
    const std::optional<ScreenMode> record = settings_.CurrentMode();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->width, step.width);
    EXPECT_EQ(record->hz, step.hz);
  }
}

}  // namespace
}  // namespace tollaven
