#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/Process.h"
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
    return harness::Process(folder.Command(arguments), folder.Env(x.Display()));
  }
  bool WatcherRunning() const { return harness::Run({"pgrep", "-f", folder.Path() + "/tollaven-guard"}).status == 0; }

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
  const auto window = harness::FindWindow(x.Display(), "Brisund", harness::kPatience);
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

TEST_F(RestoreGuard, StaysOutOfTheWayWhenNoModeIsRequested) {
  harness::Process kiosk = Start({"kiosk"});
  ASSERT_TRUE(harness::FindWindow(x.Display(), "Brisund", harness::kPatience));
  EXPECT_FALSE(WatcherRunning()) << "a watcher is started only before a real mode change";
  kiosk.Signal(SIGKILL);
  kiosk.Wait(10s);
}

}  // namespace
}  // namespace tollaven
