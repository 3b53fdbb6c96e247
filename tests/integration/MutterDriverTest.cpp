// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/ChangeHooks.h"
#include "display/ModeSwitchEngine.h"
#include "display/ScreenMode.h"
#include "harness/DisplayConfig.h"
#include "harness/DisplayConfigStandIn.h"
#include "harness/ModeRequest.h"
#include "harness/NestedMutter.h"
#include "harness/PrivateBus.h"
#include "harness/Process.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "platform/gnome/MutterDriver.h"

namespace tollaven {
namespace {

using harness::Connector;
using harness::LayoutEntry;
using harness::ModeRequest;
using harness::MonitorReading;
using harness::NestedMutter;

std::string Describe(const ScreenMode& mode) { return harness::DescribeMode(mode); }

// What only Mutter has: a serial that goes stale, a policy that forbids
// changes, and a layout that must be sent whole. What every backend does
// alike is in DisplayDriverTest.
//
// Mutter answers AccessDenied to an apply whose serial went stale (it read
// its monitors again meanwhile): the engine reads again and tries once more
// with the fresh serial, and says why when that fails too; any other refusal
// is said at once.
TEST(MutterDriverOnAStaleSerial, ReadsAgainAndTriesOnceMore) {
  using Refusal = harness::DisplayConfigStandIn::Refusal;
  const Refusal stale{"org.freedesktop.DBus.Error.AccessDenied",
                      "The requested configuration is based on stale information"};
  const Refusal invalid{"org.freedesktop.DBus.Error.InvalidArgs", "Invalid mode '1024x768@60.000' specified"};
  struct Case {
    const char* name;
    std::vector<Refusal> refusals;
    std::vector<std::uint32_t> serials;  // those the applies carried
    std::string said;
  };
  const Case cases[] = {
      {"stale once", {stale}, {1, 2}, ""},
      {"stale twice",
       {stale, stale},
       {1, 2},
       "the display refused 1024x768 at 60 Hz (Mutter answered: The requested configuration is based on stale "
       "information); the display mode stays 1280x1024 at 60 Hz"},
      {"an invalid mode",
       {invalid},
       {1},
       "the display refused 1024x768 at 60 Hz (Mutter answered: Invalid mode '1024x768@60.000' specified); the "
       "display mode stays 1280x1024 at 60 Hz"},
  };
  const harness::PrivateBus bus;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const harness::DisplayConfigStandIn mutter(bus.Address(), c.refusals);
    std::string said;
    ModeSwitchEngine settings(std::make_unique<MutterDriver>(bus.Address().c_str()), {},
                              [&said](const std::string& line) { said += line; });
    settings.ChangeMode(ModeRequest(1024, 768, 60), Lasting::WhileTheServerRuns);
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(mutter.AppliedSerials(), c.serials);
  }
}

TEST(MutterDriverWhereChangesAreForbidden, ChangesNothingAndSaysSoOnce) {
  NestedMutter::Options options;
  options.changesForbidden = true;
  const NestedMutter mutter(options);
  std::vector<std::string> said;
  ModeSwitchEngine settings(std::make_unique<MutterDriver>(mutter.BusAddress().c_str()), {},
                            [&said](const std::string& line) { said.push_back(line); });
  const std::optional<ScreenMode> record = settings.CurrentMode();
  ASSERT_TRUE(record);
  EXPECT_EQ(Describe(*record), "1280x1024@60");
  int asked = 0;
  ChangeHooks hooks;
  hooks.beforeFirstChange = [&] { ++asked; };
  settings.SetHooks(std::move(hooks));
  settings.ChangeMode(ModeRequest(1024, 768, 60), Lasting::WhileTheServerRuns);
  settings.ChangeMode(ModeRequest(800, 600, 75), Lasting::WhileTheServerRuns);
  EXPECT_EQ(said, std::vector<std::string>{"Mutter allows no display configuration changes here "
                                           "(ApplyMonitorsConfigAllowed); the display mode stays as it is"});
  EXPECT_EQ(asked, 0) << "no change was made, so no watcher is needed";
  EXPECT_EQ(Connector(harness::ReadMonitors(mutter.BusAddress()), "LVDS1").modeId, "1280x1024@60.000");
}

// Two monitors: only the primary changes, wherever it is; the other keeps its
// mode, scale and transform, and its place unless the primary's edge moves
// into it or away from it.
class TwoMonitors : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    NestedMutter::Options options;
    options.modes = "1920x1080:1280x1024:1024x768@60";
    options.monitors = 2;
    mutter_ = new NestedMutter(options);
  }
  static void TearDownTestSuite() {
    delete mutter_;
    mutter_ = nullptr;
  }
  std::vector<MonitorReading> Shown() const { return harness::ReadMonitors(mutter_->BusAddress()); }

  static NestedMutter* mutter_;
  ModeSwitchEngine settings_{std::make_unique<MutterDriver>(mutter_->BusAddress().c_str())};
};

NestedMutter* TwoMonitors::mutter_ = nullptr;

TEST_F(TwoMonitors, OnlyThePrimaryChangesAndTheOtherKeepsItsModeScaleAndPlace) {
  struct Case {
    const char* name;
    std::vector<LayoutEntry> layout;
    ScreenMode request;
    LayoutEntry primaryAfter;  // connector, mode, place
    LayoutEntry otherAfter;
  };
  const Case cases[] = {
      {"the other left of the primary stays where it is",
       {{"LVDS2", "1920x1080@60.000", 0, 0, 2.0, 0, false}, {"LVDS1", "1920x1080@60.000", 1920, 0, 1.0, 0, true}},
       ModeRequest(1024, 768, 60),
       {"LVDS1", "1024x768@60.000", 1920, 0, 1.0, 0, true},
       {"LVDS2", "1920x1080@60.000", 0, 0, 2.0, 0, false}},
      {"the other right of the primary moves with its edge",
       {{"LVDS1", "1920x1080@60.000", 0, 0, 1.0, 0, true}, {"LVDS2", "1920x1080@60.000", 1920, 0, 2.0, 1, false}},
       ModeRequest(1280, 1024, 60),
       {"LVDS1", "1280x1024@60.000", 0, 0, 1.0, 0, true},
       {"LVDS2", "1920x1080@60.000", 1280, 0, 2.0, 1, false}},
      {"the second monitor as the primary",
       {{"LVDS1", "1280x1024@60.000", 0, 0, 1.0, 0, false}, {"LVDS2", "1920x1080@60.000", 0, 1024, 1.0, 0, true}},
       ModeRequest(1024, 768, 60),
       {"LVDS2", "1024x768@60.000", 0, 1024, 1.0, 0, true},
       {"LVDS1", "1280x1024@60.000", 0, 0, 1.0, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_THROW(harness::ApplyLayout(mutter_->BusAddress(), c.layout));
    const std::optional<ScreenMode> record = settings_.CurrentMode();
    ASSERT_TRUE(record);
    const LayoutEntry& primary = c.layout[0].primary ? c.layout[0] : c.layout[1];
    EXPECT_EQ(Describe(*record), primary.modeId.substr(0, primary.modeId.find('.'))) << "the primary's mode";
    settings_.ChangeMode(c.request, Lasting::WhileTheServerRuns);
    const std::vector<MonitorReading> shown = Shown();
    for (const LayoutEntry& expected : {c.primaryAfter, c.otherAfter}) {
      SCOPED_TRACE(expected.connector);
      const MonitorReading& monitor = Connector(shown, expected.connector);
      EXPECT_TRUE(monitor.enabled);
      EXPECT_EQ(monitor.modeId, expected.modeId);
      EXPECT_EQ(monitor.x, expected.x);
      EXPECT_EQ(monitor.y, expected.y);
      EXPECT_DOUBLE_EQ(monitor.scale, expected.scale);
      EXPECT_EQ(monitor.transform, expected.transform);
      EXPECT_EQ(monitor.primary, expected.primary);
    }
  }
  // A temporary configuration: nothing written where a lasting one would be.
  EXPECT_FALSE(std::filesystem::exists(mutter_->ConfigFolder() + "/monitors.xml"));
}

// A change asked to be saved is Mutter's persistent configuration, written
// to monitors.xml; every other is temporary and writes nothing.
TEST_F(TwoMonitors, ASavedChangeIsWrittenWhereGnomeKeepsItsLayout) {
  ASSERT_NO_THROW(harness::ApplyLayout(mutter_->BusAddress(), {{"LVDS1", "1920x1080@60.000", 0, 0, 1.0, 0, true},
                                                               {"LVDS2", "1920x1080@60.000", 1920, 0, 1.0, 0, false}}));
  const std::string saved = mutter_->ConfigFolder() + "/monitors.xml";
  settings_.ChangeMode(ModeRequest(1280, 1024, 60), Lasting::WhileTheServerRuns);
  EXPECT_FALSE(std::filesystem::exists(saved));
  settings_.ChangeMode(ModeRequest(1024, 768, 60), Lasting::Saved);
  EXPECT_EQ(Connector(Shown(), "LVDS1").modeId, "1024x768@60.000");
  // Mutter writes the file after it has answered.
  EXPECT_TRUE(harness::WaitUntil(
      [&] {
        std::error_code ignored;
        return std::filesystem::exists(saved, ignored) &&
               harness::ReadText(saved).find("<width>1024</width>") != std::string::npos;
      },
      std::chrono::seconds(5)));
  std::filesystem::remove(saved);
}

}  // namespace
}  // namespace tollaven
