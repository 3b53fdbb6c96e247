// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/Compositor.h"
#include "harness/KdeOutputs.h"
#include "harness/KioskOnKwin.h"
#include "harness/KwinWindows.h"
#include "harness/Process.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "harness/Windows.h"

namespace tollaven::harness {
namespace {

using namespace std::chrono_literals;

// Linux's key code of Escape, as a keyboard sends it.
constexpr unsigned kEscapeKey = 1;

constexpr const char* kNoSuchMode =
    "tollaven: ignoring the resolution 1024x768: the display has no mode of that size; "
    "the display mode stays 1280x1024 at 60 Hz";

// The whole program on KWin 5.27's virtual output (1280x1024, its one mode).
// One KWin for the file: each kiosk ends before the next test starts. A
// change of size cannot be made here (the output lists one mode), so these
// tests show the kiosk on KWin, its ways out and its claim, with the display
// left as it was.
class KdeKioskTest : public KioskOnKwin {
 protected:
  // The kiosk's window, once KWin has it active.
  std::optional<KwinWindow> ActiveKiosk() const {
    std::optional<KwinWindow> found;
    WaitUntil([&] {
      for (const KwinWindow& window : KwinWindows(kwin_->Socket())) {
        if (window.title == harness::kKioskCaption && window.active) found = window;
      }
      return found.has_value();
    });
    return found;
  }

  // The kiosk active and full screen over the 1280x1024 output at x.
  void ExpectActiveFullScreenAt(int x) const {
    const auto window = ActiveKiosk();
    ASSERT_TRUE(window) << Log();
    EXPECT_TRUE(window->fullScreen);
    EXPECT_EQ(window->x, x);
    EXPECT_EQ(window->y, 0);
    EXPECT_EQ(window->width, 1280);
    EXPECT_EQ(window->height, 1024);
  }
};

TEST_F(KdeKioskTest, CoversTheOutputFullScreenAndEscapeTypedOnKWinEndsItWithZero) {
  const std::string before = DescribeLayout(ReadKdeOutputs(kwin_->Socket()));
  Start({"page", "-resolution", "1280x1024"});
  ASSERT_TRUE(PageSees(1280, 1024)) << Log();
  ExpectActiveFullScreenAt(0);

  PressKeyOnKwin(kwin_->Socket(), kEscapeKey);
  EXPECT_EQ(kiosk_->Wait(kPatience), 0) << Log();
  EXPECT_TRUE(KioskReports(ReadText(LogPath())).empty()) << Log();
  EXPECT_EQ(DescribeLayout(ReadKdeOutputs(kwin_->Socket())), before);
  EXPECT_FALSE(WatcherRunning()) << "the mode in force was asked for: nothing changed, nothing to watch";
}

// Every way out ends as on the other backends: its status and its line; the
// display is as it was, and nothing of the kiosk is left running.
struct KdeEndingCase {
  const char* name;
  int signal;  // 0: Escape
  int status;
  std::string reason;  // the line on standard error; empty for none
};

void PrintTo(const KdeEndingCase& c, std::ostream* out) { *out << c.name; }

class KdeWayOut : public KdeKioskTest, public testing::WithParamInterface<KdeEndingCase> {};

TEST_P(KdeWayOut, EndsWithItsStatusAndLeavesTheDisplayAsItWas) {
  const KdeEndingCase& c = GetParam();
  const std::string before = DescribeLayout(ReadKdeOutputs(kwin_->Socket()));
  // A size the output lacks: the display stays as it is and the site shows.
  Start({"page", "-resolution", "1024x768"});
  ASSERT_TRUE(PageSees(1280, 1024)) << Log();
  ASSERT_TRUE(ActiveKiosk()) << Log();
  if (c.signal == 0) {
    PressKeyOnKwin(kwin_->Socket(), kEscapeKey);
  } else {
    kiosk_->Signal(c.signal);
  }
  EXPECT_EQ(kiosk_->Wait(kPatience), c.status) << Log();
  std::vector<std::string> expected = {kNoSuchMode};
  if (!c.reason.empty()) expected.push_back(c.reason);
  EXPECT_EQ(KioskReports(ReadText(LogPath())), expected) << Log();
  EXPECT_EQ(DescribeLayout(ReadKdeOutputs(kwin_->Socket())), before);
  EXPECT_FALSE(WatcherRunning());
}

INSTANTIATE_TEST_SUITE_P(, KdeWayOut,
                         testing::Values(KdeEndingCase{"Escape", 0, 0, ""},
                                         KdeEndingCase{"SIGTERM", SIGTERM, 128 + SIGTERM,
                                                       "tollaven: stopped by SIGTERM"},
                                         KdeEndingCase{"SIGKILL", SIGKILL, 128 + SIGKILL, ""}),
                         [](const testing::TestParamInfo<KdeEndingCase>& p) { return std::string(p.param.name); });

TEST_F(KdeKioskTest, ASecondKioskEndsAtOnceAndLeavesTheFirstAlone) {
  Start({"page"});
  ASSERT_TRUE(PageSees(1280, 1024)) << Log();
  const auto second = StartOther(2, {"page", "-resolution", "1280x1024"});
  EXPECT_EQ(second->Wait(kPatience), 4) << ReadText(OtherLog(2));
  EXPECT_EQ(KioskReports(ReadText(OtherLog(2))),
            std::vector<std::string>{"tollaven: another kiosk is running on display " + kwin_->Socket()});
  EXPECT_EQ(kiosk_->Wait(0ms), std::nullopt) << "the first kiosk runs on\n" << Log();
  ASSERT_TRUE(ActiveKiosk());
  PressKeyOnKwin(kwin_->Socket(), kEscapeKey);
  EXPECT_EQ(kiosk_->Wait(kPatience), 0) << Log();
}

// The watcher opens the display over KWin's protocols: it reads the mode in
// force and says it is ready, and once the program's pipe closes it applies
// the recorded mode (here the one in force: nothing changes) and ends.
TEST_F(KdeKioskTest, TheWatcherConnectsOverKWinsProtocolsAndEndsWhenTheProgramHasGone) {
  const std::string guard = folder_.Path() + "/tollaven-guard";
  const std::string before = DescribeLayout(ReadKdeOutputs(kwin_->Socket()));
  const RunResult watched = harness::Run({guard, "--backend=kde", "1280", "1024", "60"}, kwin_->Env());
  EXPECT_EQ(watched.status, 0) << watched.err;
  EXPECT_EQ(watched.out, std::string(1, '\1')) << "the ready byte";
  EXPECT_EQ(DescribeLayout(ReadKdeOutputs(kwin_->Socket())), before);

  // On a compositor without KWin's protocols it cannot start.
  const Compositor weston(Compositor::Kind::Weston);
  const RunResult refused = harness::Run({guard, "--backend=kde", "1280", "1024", "60"}, weston.Env());
  EXPECT_NE(refused.status, 0);
  EXPECT_EQ(refused.out, "");
}

// Two outputs side by side, Virtual-1 made the primary (priority 1), and the
// pointer on Virtual-0, where KWin puts a new window: the kiosk is full
// screen on the primary, where the mode would change.
class KdeKioskOnTwoOutputs : public KdeKioskTest {
 protected:
  static void SetUpTestSuite() { kwin_ = new Compositor(Compositor::Kind::KWin, 2); }
};

TEST_F(KdeKioskOnTwoOutputs, TheWindowIsOnThePrimaryWhereverThePointerIs) {
  ASSERT_EQ(ConfigureKdeOutputs(kwin_->Socket(),
                                {{.name = "Virtual-0", .priority = 2}, {.name = "Virtual-1", .priority = 1}}),
            KdeAnswer::Applied);
  ASSERT_EQ(ReadKdeOutputs(kwin_->Socket()).Named("Virtual-1").x, 1280);
  KwinPointer pointer(kwin_->Socket());
  pointer.MoveTo(100, 100);
  Start({"page"});
  ASSERT_TRUE(PageSees(1280, 1024)) << Log();
  ExpectActiveFullScreenAt(1280);
  PressKeyOnKwin(kwin_->Socket(), kEscapeKey);
  EXPECT_EQ(kiosk_->Wait(kPatience), 0) << Log();
}

}  // namespace
}  // namespace tollaven::harness
