// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/DisplayConfig.h"
#include "harness/GnomeSession.h"
#include "harness/HttpServer.h"
#include "harness/KioskOnWayland.h"
#include "harness/NestedMutter.h"
#include "harness/Process.h"
#include "harness/ProcessTree.h"
#include "harness/Screenshot.h"
#include "harness/Text.h"
#include "harness/Waits.h"

namespace tollaven::harness {
namespace {

using namespace std::chrono_literals;

// Compares each channel with an inclusive tolerance of 2, so 200 matches 202 but not 203, and a
// single channel out of range is enough to fail the match.
bool Near(const Rgb& a, const Rgb& b) {
  return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 && std::abs(a.blue - b.blue) <= 2;
}

// The whole program as a Wayland client of GNOME's compositor: one nested
// Mutter for each fixture (it is slow to end), put back to the fixture's
// starting layout before each test.
class KioskOnMutter : public KioskOnWayland {
 protected:
  // googletest builds a new fixture object for each test, so resetting the layout here undoes
  // whatever mode the previous test left on the shared compositor. It runs before the test body
  // can start a kiosk, which therefore finds the starting mode in force.
  KioskOnMutter(const NestedMutter& mutter, const std::vector<LayoutEntry>& start) : mutter_(&mutter) {
    ApplyLayout(mutter_->BusAddress(), start);
  }

  Environment CompositorEnv() const override { return mutter_->Env(); }

  // Asks the compositor afresh on each call, so it can be used inside a polling loop. It looks at
  // LVDS1 only; with two monitors, where LVDS2 is the primary, tests pick the connector
  // themselves.
  MonitorReading Monitor() const { return Connector(ReadMonitors(mutter_->BusAddress()), "LVDS1"); }
  bool MonitorShows(const std::string& modeId) const { return Monitor().modeId == modeId; }

  // Not owned: the suite's setup creates the compositor and its teardown deletes it, so it
  // outlives each fixture object that points to it.
  const NestedMutter* mutter_;
};

// A shared Mutter for each fixture that names its options.
template <typename Fixture>
class SharedMutter {
 public:
  // Must be paired with End(): a second Start() in between would overwrite the pointer and leave
  // the first Mutter running with no owner.
  static void Start(const NestedMutter::Options& options) { mutter_ = new NestedMutter(options); }
  static void End() {
    delete mutter_;
    mutter_ = nullptr;
  }
  // Valid only between Start() and End(), since it dereferences the pointer without a check.
  static const NestedMutter& Get() { return *mutter_; }

 private:
  // Each Fixture type instantiates its own copy of this pointer, so suites with different monitor
  // options do not get each other's compositor.
  static inline NestedMutter* mutter_ = nullptr;
};

class GnomeKioskTest : public KioskOnMutter {
 protected:
  // Runs once, before the first fixture object is constructed, which is what lets the constructor
  // below call Get().
  static void SetUpTestSuite() {
    NestedMutter::Options options;
    // 1024x768 comes at two rates, so a test can tell which one was chosen; 800x600 comes only at
    // 75 Hz, so a kiosk started from 60 Hz has to accept another rate for it.
    options.modes = "1280x1024:1024x768@60:1024x768@75:800x600@75";
    SharedMutter<GnomeKioskTest>::Start(options);
  }
  static void TearDownTestSuite() { SharedMutter<GnomeKioskTest>::End(); }
  GnomeKioskTest()
      : KioskOnMutter(SharedMutter<GnomeKioskTest>::Get(), {{"LVDS1", "1280x1024@60.000", 0, 0, 1.0, 0, true}}) {}
};

TEST_F(GnomeKioskTest, SwitchesCoversExactlyTheNewModeAndEscapeRestores) {
  Start({"page", "-resolution", "1024x768"});
  ASSERT_TRUE(PageSees(1024, 768)) << Requests() << Log();
  const MonitorReading switched = Monitor();
  EXPECT_EQ(switched.modeId, "1024x768@60.000") << "the recorded rate";
  EXPECT_TRUE(switched.primary);

  // The nested window on the host shows what the monitor shows: the page
  // over all of it (but Mutter's pointer), and nothing beyond its edges.
  const auto covered = [](const Screenshot& shot) {
    int page = 0;
    int all = 0;
    // Samples every fourth pixel both ways: 256 x 192 = 49152 samples. The threshold below is
    // 49152 * 99 / 100 = 48660, and the count must exceed it, so up to 491 samples may show
    // something else, such as the pointer.
    for (int y = 0; y < 768; y += 4) {
      for (int x = 0; x < 1024; x += 4, ++all) page += Near(shot.At(x, y), kSizePageColour) ? 1 : 0;
    }
    // Coordinates start at 0, so 1023 and 767 are the last column and row of the page, and 1024
    // and 768 the first ones outside it. The corners catch a page that is too small, the two
    // outside points one that is too large.
    return page > all * 99 / 100 && Near(shot.At(1023, 767), kSizePageColour) &&
           Near(shot.At(1023, 0), kSizePageColour) && Near(shot.At(0, 767), kSizePageColour) &&
           !Near(shot.At(1024, 10), kSizePageColour) && !Near(shot.At(10, 768), kSizePageColour);
  };
  // Declared outside the lambda so that the last screenshot taken is still there for the failure
  // message.
  std::optional<Screenshot> shot;
  const bool shown = WaitUntil([&] {
    shot.emplace(mutter_->HostDisplay());
    return covered(*shot);
  });
  EXPECT_TRUE(shown) << "at 512,384: " << Describe(shot->At(512, 384))
                     << ", 1023,767: " << Describe(shot->At(1023, 767))
                     << ", 1024,10: " << Describe(shot->At(1024, 10));

  mutter_->PressKey("Escape");
  EXPECT_EQ(kiosk_->Wait(kPatience), 0) << Log();
  EXPECT_EQ(Monitor().modeId, "1280x1024@60.000");
  EXPECT_TRUE(KioskReports(ReadText(LogPath())).empty()) << Log();
}

TEST_F(GnomeKioskTest, KilledKioskIsRestoredByTheWatcherWithinASecond) {
  Start({"page", "-resolution", "800x600"});
  ASSERT_TRUE(PageSees(800, 600)) << Requests() << Log();
  ASSERT_EQ(Monitor().modeId, "800x600@75.000") << "the nearest rate of that size";

  // SIGKILL cannot be caught, so the kiosk gets no chance to restore the mode itself; another
  // process has to do it.
  kiosk_->Signal(SIGKILL);
  ASSERT_TRUE(kiosk_->Wait(10s));
  // Taken once the kiosk's end has been observed, so the time it takes to die does not count
  // against the restore.
  const auto died = std::chrono::steady_clock::now();
  // The wait is longer than the one-second limit checked next, so that a slow restore and a
  // missing one fail differently: one that takes 3 s passes here and fails below.
  EXPECT_TRUE(WaitUntil([&] { return MonitorShows("1280x1024@60.000"); }, 5s)) << Monitor().modeId;
  EXPECT_LT(std::chrono::steady_clock::now() - died, 1s);
  EXPECT_TRUE(WaitUntil([&] { return !WatcherRunning(); }, 5s)) << "the watcher outlived its work";
}

// Legacy pages lay themselves out by the screen's size: they see the new mode.
TEST_F(GnomeKioskTest, ThePageSeesTheModeInForce) {
  server_.Set("/screen", {200,
                          "<html><body><script>addEventListener('load', () => fetch('/seen?w=' + screen.width + '&h=' +"
                          " screen.height).catch(() => {}));</script></body></html>"});
  folder_.WriteSite("screen.txt", server_.Url("/screen") + "\n");
  // The last part of the resolution asks for 75 Hz, which overrides the recorded 60 Hz that a
  // plain 1024x768 would keep.
  Start({"screen", "-resolution", "1024x768x32x75"});
  // Waits for the path alone and compares the query afterwards, so a wrong size fails with the
  // values the page saw instead of running into the timeout.
  const auto seen = server_.WaitFor("/seen", kPatience);
  ASSERT_TRUE(seen) << Requests() << Log();
  EXPECT_EQ(*seen, "/seen?w=1024&h=768");
  EXPECT_EQ(Monitor().modeId, "1024x768@75.000");
}

// A size the monitor does not list is said once, with the mode that stays.
TEST_F(GnomeKioskTest, ASizeTheMonitorLacksIsSaidAndTheModeStays) {
  // Created before the kiosk starts, so that a brief switch and return during startup would be
  // counted too.
  MonitorsChangedCounter changes(mutter_->BusAddress());
  Start({"page", "-resolution", "1000x700"});
  ASSERT_TRUE(PageSees(1280, 1024)) << Requests() << Log();
  kiosk_->Signal(SIGTERM);
  // A stop by signal exits with 128 plus the signal's number, here 128 + 15 = 143.
  EXPECT_EQ(kiosk_->Wait(kPatience), 128 + SIGTERM) << Log();
  EXPECT_EQ(KioskReports(ReadText(LogPath())),
            (std::vector<std::string>{"tollaven: ignoring the resolution 1000x700: the display has no mode of that "
                                      "size; the display mode stays 1280x1024 at 60 Hz",
                                      "tollaven: stopped by SIGTERM"}));
  EXPECT_EQ(changes.Count(), 0);
  EXPECT_FALSE(WatcherRunning()) << "nothing changed, so nothing to watch";
}

// Every way out puts back the recorded mode, whatever changed the mode meanwhile.
TEST_F(GnomeKioskTest, EscapeUndoesAChangeMadeFromOutsideWithoutASwitch) {
  // No resolution is given, so the only mode change in this test is the one made below.
  Start({"page"});
  ASSERT_TRUE(PageSees(1280, 1024)) << Requests() << Log();
  ApplyLayout(mutter_->BusAddress(), {{"LVDS1", "800x600@75.000", 0, 0, 1.0, 0, true}});
  // Makes sure the outside change has reached the page before Escape is pressed; otherwise the
  // kiosk could end before there was anything to undo.
  ASSERT_TRUE(PageSees(800, 600)) << Requests();
  mutter_->PressKey("Escape");
  EXPECT_EQ(kiosk_->Wait(kPatience), 0) << Log();
  EXPECT_EQ(Monitor().modeId, "1280x1024@60.000");
}

// A refused page and a stop signal end as on the other backends: their
// status, their line, the mode put back.
TEST_F(GnomeKioskTest, ARefusedPageAndSigtermEndWithTheirStatusAndTheModeRestored) {
  const ClosedPort refused;
  folder_.WriteSite("refused.txt", "http://127.0.0.1:" + std::to_string(refused.Port()) + "/board\n");
  struct Case {
    const char* site;
    bool term;
    int status;
    const char* reasonStart;
  };
  const Case cases[] = {
      {"refused", false, 2, "tollaven: cannot load http://"},
      {"page", true, 128 + SIGTERM, "tollaven: stopped by SIGTERM"},
  };
  // Both cases run within one fixture object, so the layout is not reset between them: the second
  // starts from the mode that the first kiosk put back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site);
    MonitorsChangedCounter changes(mutter_->BusAddress());
    Start({c.site, "-resolution", "1024x768"});
    // The refused page has no content to report a size and its kiosk ends by itself, so only the
    // other case waits for the page and sends the signal.
    if (c.term) {
      ASSERT_TRUE(PageSees(1024, 768)) << Requests() << Log();
      kiosk_->Signal(SIGTERM);
    }
    EXPECT_EQ(kiosk_->Wait(kPatience), c.status) << Log();
    EXPECT_EQ(Monitor().modeId, "1280x1024@60.000");
    // The final mode alone would also be right if the kiosk had not switched at all. One change
    // for the switch and one for the restore make two; more are accepted.
    EXPECT_GE(changes.Count(), 2) << "the kiosk did not switch and restore the display";
    const std::vector<std::string> reports = KioskReports(ReadText(LogPath()));
    ASSERT_EQ(reports.size(), 1U) << Log();
    EXPECT_TRUE(reports[0].starts_with(c.reasonStart)) << reports[0];
  }
}

TEST_F(GnomeKioskTest, SecondKioskEndsAtOnceAndLeavesTheDisplayAlone) {
  Start({"page", "-resolution", "1024x768"});
  ASSERT_TRUE(PageSees(1024, 768)) << Requests() << Log();

  // Asks for a size different from the first kiosk's, so that any switch it made would show in the
  // mode read below.
  const auto second = StartOther(2, {"page", "-resolution", "800x600"});
  EXPECT_EQ(second->Wait(kPatience), 4);
  const std::vector<std::string> lines = KioskReports(ReadText(OtherLog(2)));
  ASSERT_EQ(lines.size(), 1U) << ReadText(OtherLog(2));
  EXPECT_EQ(lines[0], "tollaven: another kiosk is running on display " + mutter_->Socket());
  EXPECT_EQ(Monitor().modeId, "1024x768@60.000");

  // The first kiosk must still be running and must still restore the mode recorded before its own
  // switch.
  mutter_->PressKey("Escape");
  EXPECT_EQ(kiosk_->Wait(kPatience), 0) << Log();
  EXPECT_EQ(Monitor().modeId, "1280x1024@60.000");
}

}  // namespace
}  // namespace tollaven::harness

namespace tollaven::harness {
namespace {

// Two monitors, the primary on the right: the kiosk switches and covers that
// one, which GDK cannot name on Wayland.
class GnomeKioskOnTwoMonitors : public KioskOnMutter {
 protected:
  static void SetUpTestSuite() {
    NestedMutter::Options options;
    options.modes = "1280x1024:1024x768@60";
    options.monitors = 2;
    SharedMutter<GnomeKioskOnTwoMonitors>::Start(options);
  }
  static void TearDownTestSuite() { SharedMutter<GnomeKioskOnTwoMonitors>::End(); }
  // The left monitor is 1280 wide, so the primary starts at x = 1280 and the two touch without a
  // gap.
  GnomeKioskOnTwoMonitors()
      : KioskOnMutter(SharedMutter<GnomeKioskOnTwoMonitors>::Get(),
                      {{"LVDS1", "1280x1024@60.000", 0, 0, 1.0, 0, false},
                       {"LVDS2", "1280x1024@60.000", 1280, 0, 1.0, 0, true}}) {}
};

TEST_F(GnomeKioskOnTwoMonitors, SwitchesAndCoversThePrimaryAndLeavesTheOtherAlone) {
  // The pointer on the other monitor, in the nested window on the host.
  ASSERT_EQ(harness::Run({"xdotool", "mousemove", "640", "512"}, {{"DISPLAY", mutter_->HostDisplay()}}).status, 0);
  Start({"page", "-resolution", "1024x768"});
  ASSERT_TRUE(PageSees(1024, 768)) << Requests() << Log();
  const std::vector<MonitorReading> monitors = ReadMonitors(mutter_->BusAddress());
  EXPECT_EQ(Connector(monitors, "LVDS2").modeId, "1024x768@60.000");
  EXPECT_EQ(Connector(monitors, "LVDS1").modeId, "1280x1024@60.000");
  EXPECT_EQ(Connector(monitors, "LVDS2").x, 1280);

  // The nested window shows the monitors side by side: the page on the right one only.
  std::optional<Screenshot> shot;
  const bool shown = WaitUntil([&] {
    shot.emplace(mutter_->HostDisplay());
    return Near(shot->At(1280 + 512, 384), kSizePageColour) && Near(shot->At(1280 + 1023, 767), kSizePageColour) &&
           Near(shot->At(1280 + 4, 4), kSizePageColour) && !Near(shot->At(640, 512), kSizePageColour);
  });
  EXPECT_TRUE(shown) << "on the primary: " << Describe(shot->At(1280 + 512, 384))
                     << ", on the other: " << Describe(shot->At(640, 512));

  mutter_->PressKey("Escape");
  EXPECT_EQ(kiosk_->Wait(kPatience), 0) << Log();
  const std::vector<MonitorReading> after = ReadMonitors(mutter_->BusAddress());
  EXPECT_EQ(Connector(after, "LVDS2").modeId, "1280x1024@60.000");
  EXPECT_EQ(Connector(after, "LVDS1").modeId, "1280x1024@60.000");
}

// The primary monitor switched off and on again (a television at night, a
// monitor unplugged): back at its own mode, it gets the site's mode and the
// kiosk's window again; Escape still puts the recorded mode back.
TEST_F(GnomeKioskOnTwoMonitors, APrimaryThatComesBackGetsTheSitesModeAndTheWindow) {
  Start({"page", "-resolution", "1024x768"});
  ASSERT_TRUE(PageSees(1024, 768)) << Requests() << Log();

  ApplyLayout(mutter_->BusAddress(), {{"LVDS1", "1280x1024@60.000", 0, 0, 1.0, 0, true}});
  const std::string gone =
      "tollaven: the display LVDS2 is off or gone; 1024x768 at 60 Hz goes back on it when it is back";
  ASSERT_TRUE(WaitUntil([&] { return KioskReports(ReadText(LogPath())) == std::vector<std::string>{gone}; }, 10s))
      << Log();
  ApplyLayout(mutter_->BusAddress(), {{"LVDS1", "1280x1024@60.000", 0, 0, 1.0, 0, false},
                                      {"LVDS2", "1280x1024@60.000", 1280, 0, 1.0, 0, true}});
  EXPECT_TRUE(WaitUntil(
      [&] { return Connector(ReadMonitors(mutter_->BusAddress()), "LVDS2").modeId == "1024x768@60.000"; }, 5s))
      << Log();
  EXPECT_EQ(Connector(ReadMonitors(mutter_->BusAddress()), "LVDS1").modeId, "1280x1024@60.000");
  // The page over the primary, as at start, and not over the other.
  std::optional<Screenshot> shot;
  EXPECT_TRUE(WaitUntil([&] {
    shot.emplace(mutter_->HostDisplay());
    return Near(shot->At(1280 + 512, 384), kSizePageColour) && Near(shot->At(1280 + 1023, 767), kSizePageColour) &&
           !Near(shot->At(640, 512), kSizePageColour);
  })) << "on the primary: "
      << Describe(shot->At(1280 + 512, 384)) << ", on the other: " << Describe(shot->At(640, 512));
  EXPECT_EQ(
      KioskReports(ReadText(LogPath())),
      (std::vector<std::string>{gone, "tollaven: the display LVDS2 is back; asking for 1024x768 at 60 Hz again"}));

  mutter_->PressKey("Escape");
  EXPECT_EQ(kiosk_->Wait(kPatience), 0) << Log();
  EXPECT_EQ(Connector(ReadMonitors(mutter_->BusAddress()), "LVDS2").modeId, "1280x1024@60.000");
}

// In a GNOME session, the kiosk holds the session manager's idle inhibitor
// (what GNOME's screen shield and blanking consult) while it runs, and it
// is gone once the kiosk has ended.
class GnomeKioskInASession : public KioskOnWayland {
 protected:
  // Static because it is called while the members are still being initialised. It puts Mutter on
  // the session's bus, so that compositor and session manager are reached at one address.
  static NestedMutter::Options OnTheSessionBus(const GnomeSession& session) {
    NestedMutter::Options options;
    options.busAddress = session.BusAddress();
    return options;
  }
  Environment CompositorEnv() const override { return mutter_.Env(); }

  // Must stay declared before mutter_, whose initialiser reads the session's bus address. Members
  // are destroyed in reverse order, so Mutter also ends before the bus it uses.
  GnomeSession session_;
  NestedMutter mutter_{OnTheSessionBus(session_)};
};

TEST_F(GnomeKioskInASession, KeepsTheSessionFromGoingIdleWhileItRuns) {
  constexpr unsigned kIdle = 8;  // the session manager's flag
  // Shows that nothing else holds the inhibitor, without which the later checks would prove
  // nothing about the kiosk.
  ASSERT_FALSE(session_.IsInhibited(kIdle));
  Start({"page", "-resolution", "1024x768"});
  ASSERT_TRUE(PageSees(1024, 768)) << Requests() << Log();
  EXPECT_TRUE(WaitUntil([&] { return session_.IsInhibited(kIdle); })) << Log();
  mutter_.PressKey("Escape");
  EXPECT_EQ(kiosk_->Wait(kPatience), 0) << Log();
  // Polled, because the session manager may drop the inhibitor slightly after the kiosk's process
  // has ended.
  EXPECT_TRUE(WaitUntil([&] { return !session_.IsInhibited(kIdle); }, 5s));
  EXPECT_EQ(Connector(ReadMonitors(mutter_.BusAddress()), "LVDS1").modeId, "1280x1024@60.000");
}

}  // namespace
}  // namespace tollaven::harness
