// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/Process.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "harness/Windows.h"
#include "harness/XServer.h"
#include "harness/Xrandr.h"

namespace tollaven {
namespace {

using namespace std::chrono_literals;
using harness::kPatience;
using harness::ReadText;

constexpr int kDisplayTaken = 4;

// Kiosks on one X server, each with its own log.
class OneKiosk : public ::testing::Test {
 protected:
  OneKiosk() {
    server.Set("/", {200, "<html><body>kiosk</body></html>"});
    folder.WriteSite("kiosk.txt", server.Url("/") + "\n");
  }

  std::string LogPath(int kiosk) const { return folder.Path() + "/kiosk" + std::to_string(kiosk) + ".log"; }

  std::unique_ptr<harness::Process> Start(int kiosk, const std::string& resolution) const {
    return std::make_unique<harness::Process>(folder.Command({"kiosk", "-resolution", resolution}),
                                              folder.Env(x.Display()), LogPath(kiosk));
  }

  // As a supervisor does: starts the kiosk again, a moment later, for as long
  // as it ends saying the display is taken; returns it once it has switched
  // the display to width x height.
  std::unique_ptr<harness::Process> StartUntilItRuns(int kiosk, int width, int height) const {
    const std::string resolution = std::to_string(width) + "x" + std::to_string(height);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      auto process = Start(kiosk, resolution);
      std::optional<int> status;
      harness::WaitUntil([&] {
        if ((status = process->Wait(0ms))) return true;
        const harness::OutputMode mode = harness::CurrentMode(x.Display());
        return mode.width == width && mode.height == height;
      });
      if (!status) return process;
      EXPECT_EQ(*status, kDisplayTaken) << ReadText(LogPath(kiosk));
      if (*status != kDisplayTaken || std::chrono::steady_clock::now() > deadline) return nullptr;
      std::this_thread::sleep_for(200ms);
    }
  }

  // Escape in the kiosk's window once it has the focus.
  void PressEscape(harness::Process& kiosk) const {
    const auto window = harness::FindKioskWindow(x.Display(), kPatience);
    ASSERT_TRUE(window);
    ASSERT_TRUE(harness::WaitForFocus(x.Display(), window->id, kPatience));
    harness::Run({"xdotool", "key", "Escape"}, x.Env());
    EXPECT_EQ(kiosk.Wait(kPatience), 0);
  }

  void ExpectMode(int width, int height) const {
    const harness::OutputMode mode = harness::CurrentMode(x.Display());
    EXPECT_EQ(mode.width, width);
    EXPECT_EQ(mode.height, height);
  }

  // The display after every kiosk and watcher is gone: the mode it had
  // before the first kiosk started, and it stays so.
  void ExpectOriginalModeForGood() const {
    EXPECT_TRUE(harness::WaitUntil(
        [&] {
          return harness::Run({"pgrep", "-f", folder.Path() + "/tollaven"}).status != 0;
        },
        10s))
        << "a kiosk or watcher is still running";
    EXPECT_EQ(harness::WaitForSize(x.Display(), 1280, 1024, 5s).width, 1280);
    std::this_thread::sleep_for(300ms);
    ExpectMode(1280, 1024);
  }

  harness::XServer x;
  harness::HttpServer server;
  harness::KioskFolder folder;
};

TEST_F(OneKiosk, SecondKioskEndsAtOnceAndLeavesTheDisplayAlone) {
  const auto first = Start(1, "1024x768");
  ASSERT_EQ(harness::WaitForSize(x.Display(), 1024, 768).width, 1024);
  ASSERT_TRUE(harness::FindKioskWindow(x.Display(), kPatience));
  const auto before = harness::QueryRandr(x.Display()).timestamp;

  const auto started = std::chrono::steady_clock::now();
  const auto second = Start(2, "800x600");
  const auto status = second->Wait(kPatience);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, kDisplayTaken);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << "the second kiosk did not end at once";
  const std::vector<std::string> lines = harness::KioskReports(ReadText(LogPath(2)));
  ASSERT_EQ(lines.size(), 1U) << ReadText(LogPath(2));
  EXPECT_EQ(lines[0], "tollaven: another kiosk is running on display " + x.Display());
  EXPECT_EQ(harness::QueryRandr(x.Display()).timestamp, before) << "the second kiosk changed the display";
  ExpectMode(1024, 768);
  EXPECT_FALSE(first->Wait(0ms)) << "the first kiosk ended";

  PressEscape(*first);
  ExpectOriginalModeForGood();
}

enum class FirstEnd { Escape, Term, Kill };

struct EndCase {
  const char* name;
  FirstEnd end;
  int watcherDelaySeconds = 0;  // how long the watcher takes to put the mode back
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class FirstKioskEnds : public OneKiosk, public ::testing::WithParamInterface<EndCase> {
 protected:
  // A watcher that puts the mode back `seconds` after the kiosk has gone, as
  // on a machine too busy to run it at once: a new kiosk started meanwhile
  // must not record the mode still in force.
  void SlowDownTheWatcher(int seconds) const {
    const std::string guard = folder.Path() + "/tollaven-guard";
    std::filesystem::rename(guard, guard + ".real");
    folder.WriteFile("tollaven-guard",
                     "#!/bin/sh\n{ cat; sleep " + std::to_string(seconds) + "; } | \"$0.real\" \"$@\"\n");
    std::filesystem::permissions(guard, std::filesystem::perms::owner_all);
  }
};

// However the first kiosk ends, a second one started at that very moment,
// again and again by a supervisor until it runs, records the mode the display
// had before the first, and puts that back.
TEST_P(FirstKioskEnds, ThenTheNextKioskRecordsTheModeFromBeforeTheFirst) {
  if (GetParam().watcherDelaySeconds > 0) SlowDownTheWatcher(GetParam().watcherDelaySeconds);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto first = Start(1, "1024x768");
    ASSERT_EQ(harness::WaitForSize(x.Display(), 1024, 768).width, 1024);
    ASSERT_TRUE(harness::FindKioskWindow(x.Display(), kPatience));
    switch (GetParam().end) {
      case FirstEnd::Escape:
        PressEscape(*first);
        break;
      case FirstEnd::Term:
        first->Signal(SIGTERM);
        break;
      case FirstEnd::Kill:
        first->Signal(SIGKILL);
        ASSERT_TRUE(first->Wait(10s));
        break;
    }
    const auto second = StartUntilItRuns(2, 800, 600);
    ASSERT_TRUE(second) << ReadText(LogPath(2));
    ASSERT_EQ(harness::WaitForSize(x.Display(), 800, 600).width, 800) << ReadText(LogPath(2));
    ASSERT_TRUE(first->Wait(10s));
    PressEscape(*second);
    ExpectOriginalModeForGood();
  }
}

INSTANTIATE_TEST_SUITE_P(, FirstKioskEnds,
                         ::testing::Values(EndCase{"Escape", FirstEnd::Escape}, EndCase{"SIGTERM", FirstEnd::Term},
                                           EndCase{"SIGKILL", FirstEnd::Kill},
                                           EndCase{"SIGKILLWithASlowWatcher", FirstEnd::Kill, 1}),
                         [](const ::testing::TestParamInfo<EndCase>& c) { return std::string(c.param.name); });

// A watcher that has not put the mode back within the new kiosk's patience
// makes it end, saying so, with the display untouched; the supervisor's next
// start gets there.
TEST_F(FirstKioskEnds, KioskGivesUpOnARestoreThatTakesTooLong) {
  SlowDownTheWatcher(8);
  const auto first = Start(1, "1024x768");
  ASSERT_EQ(harness::WaitForSize(x.Display(), 1024, 768).width, 1024);
  ASSERT_TRUE(harness::FindKioskWindow(x.Display(), kPatience));
  first->Signal(SIGKILL);
  ASSERT_TRUE(first->Wait(10s));

  const auto second = Start(2, "800x600");
  const auto status = second->Wait(kPatience);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, kDisplayTaken);
  const std::vector<std::string> lines = harness::KioskReports(ReadText(LogPath(2)));
  ASSERT_EQ(lines.size(), 1U) << ReadText(LogPath(2));
  EXPECT_EQ(lines[0], "tollaven: an earlier kiosk is still putting back the mode of display " + x.Display());
  ExpectMode(1024, 768);

  const auto third = StartUntilItRuns(3, 800, 600);
  ASSERT_TRUE(third);
  PressEscape(*third);
  ExpectOriginalModeForGood();
}

}  // namespace
}  // namespace tollaven
