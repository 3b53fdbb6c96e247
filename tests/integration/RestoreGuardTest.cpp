// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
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

struct Death {
  const char* name;
  int signal;  // 0: the X server drops the program's connection
};

void PrintTo(const Death& death, std::ostream* out) { *out << death.name; }

// A kiosk on a plain page served from 127.0.0.1, on its own X server.
class GuardedKiosk {
 protected:
  harness::Process Start(const std::vector<std::string>& arguments) {
    server.Set("/", {200, "<html><body>kiosk</body></html>"});
    folder.WriteSite("kiosk.txt", server.Url("/") + "\n");
    return harness::Process(folder.Command(arguments), folder.Env(x.Display()), LogPath());
  }
  bool WatcherRunning() const { return harness::Run({"pgrep", "-f", folder.Path() + "/tollaven-guard"}).status == 0; }
  std::string LogPath() const { return folder.Path() + "/kiosk.log"; }
  std::string Log() const {
    std::ifstream file(LogPath());
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  std::vector<std::string> KioskReports() const { return harness::KioskReports(Log()); }
  // Once the window is shown and has the focus, as a user finds it.
  void WaitForFocusedWindow() const {
    const auto window = harness::FindKioskWindow(x.Display(), harness::kPatience);
    ASSERT_TRUE(window) << Log();
    ASSERT_TRUE(harness::WaitForFocus(x.Display(), window->id, harness::kPatience));
  }
  void SetMode(const std::string& mode) const {
    const std::string output = harness::QueryRandr(x.Display()).output;
    ASSERT_EQ(harness::Run({"xrandr", "--output", output, "--mode", mode}, x.Env()).status, 0);
  }

  harness::XServer x;
  harness::HttpServer server;
  harness::KioskFolder folder;
};

class ProgramDeath : public GuardedKiosk, public ::testing::TestWithParam<Death> {};
class RestoreGuard : public GuardedKiosk, public ::testing::Test {};

// However the program dies, the display is back in the recorded mode within
// a second, and nothing of the program is left running.
TEST_P(ProgramDeath, LeavesTheDisplayInTheRecordedMode) {
  harness::Process kiosk = Start({"kiosk", "-resolution", "800x600"});
  ASSERT_EQ(harness::WaitForSize(x.Display(), 800, 600).width, 800);
  const auto window = harness::FindKioskWindow(x.Display(), harness::kPatience);
  ASSERT_TRUE(window);

  if (GetParam().signal != 0) {
    kiosk.Signal(GetParam().signal);
  } else {
    harness::Run({"xdotool", "windowkill", std::to_string(window->id)}, x.Env());
  }
  ASSERT_TRUE(kiosk.Wait(10s)) << "still running";
  const auto died = std::chrono::steady_clock::now();
  const harness::OutputMode mode = harness::WaitForSize(x.Display(), 1280, 1024, 5s);
  EXPECT_EQ(mode.width, 1280);
  EXPECT_EQ(mode.height, 1024);
  EXPECT_LT(std::chrono::steady_clock::now() - died, 1s);
  EXPECT_TRUE(harness::WaitUntil([&] { return !WatcherRunning(); }, 5s)) << "the watcher outlived its work";
}

INSTANTIATE_TEST_SUITE_P(, ProgramDeath,
                         ::testing::Values(Death{"SIGKILL", SIGKILL}, Death{"SIGSEGV", SIGSEGV},
                                           Death{"SIGABRT", SIGABRT}, Death{"XConnectionKilled", 0}),
                         [](const ::testing::TestParamInfo<Death>& death) { return std::string(death.param.name); });

// The program changed nothing, so no watcher runs; a change someone else
// makes is theirs, and a kill the program cannot see leaves it.
// The watcher reads the same backend rows as the kiosk but takes only their
// display modes: it must start in milliseconds and hold little memory beside
// the kiosk, so no toolkit or engine library is loaded with it.
TEST(RestoreWatcher, LoadsNoToolkit) {
  const harness::KioskFolder folder;
  const harness::RunResult dynamic = harness::Run({"readelf", "--dynamic", folder.Path() + "/tollaven-guard"});
  ASSERT_EQ(dynamic.status, 0) << dynamic.err;
  EXPECT_NE(dynamic.out.find("libX11"), std::string::npos) << dynamic.out;
  for (const char* library : {"libgtk", "libgdk", "libwebkit", "libjavascriptcore", "libXss"}) {
    EXPECT_EQ(dynamic.out.find(library), std::string::npos) << library;
  }
}

TEST_F(RestoreGuard, StaysOutOfTheWayWhenNoModeIsRequested) {
  harness::Process kiosk = Start({"kiosk"});
  ASSERT_TRUE(harness::FindKioskWindow(x.Display(), harness::kPatience));
  EXPECT_FALSE(WatcherRunning()) << "a watcher is started only before a real mode change";
  SetMode("800x600");
  kiosk.Signal(SIGKILL);
  ASSERT_TRUE(kiosk.Wait(10s));
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(WatcherRunning());
  EXPECT_EQ(harness::CurrentMode(x.Display()).width, 800);
}

struct ForeignChange {
  const char* name;
  std::vector<std::string> resolution;  // on the kiosk's command line
  bool kill;                            // SIGKILL instead of Escape
};

void PrintTo(const ForeignChange& change, std::ostream* out) { *out << change.name; }

class ForeignModeChange : public GuardedKiosk, public ::testing::TestWithParam<ForeignChange> {};

// Someone calls xrandr while the kiosk runs; the kiosk's end still puts back
// the mode it recorded at start, and that mode stays once every process of
// the kiosk is gone.
TEST_P(ForeignModeChange, EndPutsBackTheRecordedMode) {
  std::vector<std::string> arguments{"kiosk"};
  arguments.insert(arguments.end(), GetParam().resolution.begin(), GetParam().resolution.end());
  harness::Process kiosk = Start(arguments);
  WaitForFocusedWindow();
  SetMode("800x600");
  ASSERT_EQ(harness::WaitForSize(x.Display(), 800, 600).width, 800);

  if (GetParam().kill) {
    kiosk.Signal(SIGKILL);
  } else {
    harness::Run({"xdotool", "key", "Escape"}, x.Env());
  }
  const auto status = kiosk.Wait(harness::kPatience);
  ASSERT_TRUE(status) << Log();
  EXPECT_EQ(*status, GetParam().kill ? 128 + SIGKILL : 0) << Log();
  EXPECT_TRUE(harness::WaitUntil([&] { return !WatcherRunning(); }, 5s)) << "the watcher outlived its work";
  const harness::OutputMode mode = harness::CurrentMode(x.Display());
  EXPECT_EQ(mode.width, 1280);
  EXPECT_EQ(mode.height, 1024);
}

INSTANTIATE_TEST_SUITE_P(, ForeignModeChange,
                         ::testing::Values(ForeignChange{"NoSwitchThenEscape", {}, false},
                                           ForeignChange{
                                               "ModeAlreadyInForceThenEscape", {"-resolution", "1280x1024"}, false},
                                           ForeignChange{"SwitchThenEscape", {"-resolution", "1024x768"}, false},
                                           ForeignChange{"SwitchThenSIGKILL", {"-resolution", "1024x768"}, true}),
                         [](const ::testing::TestParamInfo<ForeignChange>& c) { return std::string(c.param.name); });

// A television switched off at night and on in the morning: the output goes
// off and comes back at a mode of its own. The kiosk asks for the site's
// mode again and covers it; a mode someone sets while the output stays on
// is theirs; and every way out still puts the recorded mode back.
class DisplayComesBack : public GuardedKiosk, public ::testing::TestWithParam<bool> {};

TEST_P(DisplayComesBack, WithTheSitesModeAndTheWindowOverIt) {
  const bool kill = GetParam();
  harness::Process kiosk = Start({"kiosk", "-resolution", "1024x768"});
  ASSERT_EQ(harness::WaitForSize(x.Display(), 1024, 768).width, 1024);
  WaitForFocusedWindow();
  const std::string output = harness::QueryRandr(x.Display()).output;

  ASSERT_EQ(harness::Run({"xrandr", "--output", output, "--off"}, x.Env()).status, 0);
  const std::string gone =
      "tollaven: the display " + output + " is off or gone; 1024x768 at 60 Hz goes back on it when it is back";
  ASSERT_TRUE(harness::WaitUntil([&] { return KioskReports() == std::vector<std::string>{gone}; }, 10s)) << Log();
  ASSERT_EQ(harness::Run({"xrandr", "--output", output, "--mode", "1280x1024"}, x.Env()).status, 0);
  EXPECT_EQ(harness::WaitForSize(x.Display(), 1024, 768, 5s).width, 1024) << Log();
  const auto window = harness::FindKioskWindow(x.Display(), harness::kPatience);
  ASSERT_TRUE(window);
  EXPECT_TRUE(harness::WaitUntil(
      [&] {
        const harness::WindowGeometry now = harness::Geometry(x.Display(), window->id);
        return now.x == 0 && now.y == 0 && now.width == 1024 && now.height == 768;
      },
      5s))
      << "the window covers the mode";
  EXPECT_EQ(KioskReports(), (std::vector<std::string>{gone, "tollaven: the display " + output +
                                                                " is back; asking for 1024x768 at 60 Hz again"}));

  // The output stays on: a mode set now is someone else's, as before.
  SetMode("800x600");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(harness::CurrentMode(x.Display()).width, 800);

  if (kill) {
    kiosk.Signal(SIGKILL);
  } else {
    harness::Run({"xdotool", "key", "Escape"}, x.Env());
  }
  const auto status = kiosk.Wait(harness::kPatience);
  ASSERT_TRUE(status) << Log();
  EXPECT_EQ(*status, kill ? 128 + SIGKILL : 0) << Log();
  EXPECT_TRUE(harness::WaitUntil([&] { return !WatcherRunning(); }, 5s)) << "the watcher outlived its work";
  EXPECT_EQ(harness::CurrentMode(x.Display()).width, 1280) << "the recorded mode";
}

INSTANTIATE_TEST_SUITE_P(, DisplayComesBack, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& kill) {
                           return kill.param ? "ThenSIGKILL" : "ThenEscape";
                         });

struct BrokenWatcher {
  const char* name;
  // Makes the folder's watcher unusable; the line the kiosk must write.
  std::function<std::string(const harness::KioskFolder&)> breakIt;
};

void PrintTo(const BrokenWatcher& watcher, std::ostream* out) { *out << watcher.name; }

class MissingWatcher : public GuardedKiosk, public ::testing::TestWithParam<BrokenWatcher> {};

// A copied binary, or a broken install: the kiosk says so once, at the switch,
// and runs on; its own ways out still restore.
TEST_P(MissingWatcher, IsReportedOnceAndTheKioskRunsOn) {
  const std::string consequence = "; the display mode will not be put back if tollaven is killed";
  const std::string expected = GetParam().breakIt(folder) + consequence;
  harness::Process kiosk = Start({"kiosk", "-resolution", "800x600"});
  ASSERT_EQ(harness::WaitForSize(x.Display(), 800, 600).width, 800);
  WaitForFocusedWindow();
  EXPECT_TRUE(harness::WaitUntil([&] { return !KioskReports().empty(); }, 5s)) << Log();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(KioskReports(), std::vector<std::string>{expected}) << Log();
  EXPECT_FALSE(kiosk.Wait(0ms)) << "the kiosk ended";

  // A second mode change starts nothing new and says nothing more.
  harness::Run({"xdotool", "key", "Escape"}, x.Env());
  EXPECT_EQ(kiosk.Wait(harness::kPatience), 0) << Log();
  EXPECT_EQ(harness::CurrentMode(x.Display()).width, 1280);
  EXPECT_EQ(KioskReports().size(), 1U) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    , MissingWatcher,
    ::testing::Values(BrokenWatcher{"Missing",
                                    [](const harness::KioskFolder& folder) {
                                      const std::string guard = folder.Path() + "/tollaven-guard";
                                      std::filesystem::remove(guard);
                                      return "tollaven: cannot start the restore watcher " + guard +
                                             ": No such file or directory";
                                    }},
                      BrokenWatcher{"NotExecutable",
                                    [](const harness::KioskFolder& folder) {
                                      const std::string guard = folder.Path() + "/tollaven-guard";
                                      std::filesystem::permissions(guard, std::filesystem::perms::owner_read);
                                      // Root may run any file with an execute bit, none here.
                                      return "tollaven: cannot start the restore watcher " + guard +
                                             ": Permission denied";
                                    }},
                      BrokenWatcher{"EndsAtStart",
                                    [](const harness::KioskFolder& folder) {
                                      const std::string guard =
                                          folder.WriteFile("tollaven-guard", "#!/bin/sh\nexit 127\n");
                                      std::filesystem::permissions(guard, std::filesystem::perms::owner_all);
                                      return "tollaven: the restore watcher " + guard + " ended at start (status 127)";
                                    }}),
    [](const ::testing::TestParamInfo<BrokenWatcher>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace tollaven
