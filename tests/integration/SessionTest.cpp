// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/Process.h"
#include "harness/ProcessTree.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "harness/Windows.h"
#include "harness/XServer.h"
#include "harness/Xrandr.h"

namespace tollaven {
namespace {

using namespace std::chrono_literals;

int Count(const std::vector<std::string>& requests, const std::string& target) {
  return static_cast<int>(std::count(requests.begin(), requests.end(), target));
}

// The session script run with a kiosk folder of its own on a private server.
class Session : public ::testing::Test {
 protected:
  // The session's environment, with `settings` in place of its defaults.
  harness::Environment Env(const harness::Environment& settings = {}) const {
    harness::Environment env = folder_.Env(x_.Display());
    env.emplace_back("TOLLAVEN", folder_.Binary());
    env.emplace_back("TOLLAVEN_SETTINGS", "");
    env.emplace_back("TOLLAVEN_RESTART_DELAY", "0.2");
    for (const auto& setting : settings) {
      const auto same = std::find_if(env.begin(), env.end(), [&](const auto& e) { return e.first == setting.first; });
      if (same != env.end()) {
        same->second = setting.second;
      } else {
        env.push_back(setting);
      }
    }
    return env;
  }
  std::vector<std::string> Command() const { return {TOLLAVEN_SOURCE_DIR "/contrib/tollaven-session", "kiosk"}; }

  // Waits for the kiosk's window and the site's mode.
  void ExpectKioskShown() {
    ASSERT_TRUE(harness::FindKioskWindow(x_.Display(), harness::kPatience));
    EXPECT_EQ(harness::WaitForSize(x_.Display(), 1024, 768).width, 1024);
  }

  // The session's pointer hider, unclutter-xfixes, once it runs on the kiosk's display.
  std::optional<pid_t> PointerHider(const harness::Process& session) const {
    std::optional<pid_t> hider;
    harness::WaitUntil([&] { return (hider = harness::Descendant(session.Pid(), "unclutter-xfixes")).has_value(); },
                       10s);
    if (hider) {
      const std::vector<std::string> env = harness::ProcStrings(*hider, "environ");
      EXPECT_NE(std::find(env.begin(), env.end(), "DISPLAY=" + x_.Display()), env.end())
          << "not on the kiosk's display";
    }
    return hider;
  }

  harness::XServer x_;
  harness::HttpServer server_;
  harness::KioskFolder folder_;
};

// Restarts the kiosk after a failure and ends the session when the kiosk ends
// normally; the idle pointer is hidden for the session's whole life, no longer.
TEST_F(Session, RestartsAfterAFailureAndEndsWithEscape) {
  folder_.WriteSite("kiosk.txt", server_.Url("/board") + "\n1024x768\n");
  server_.Set("/board", {404, "down for maintenance"});
  harness::Process session(Command(), Env());

  const std::optional<pid_t> hider = PointerHider(session);
  ASSERT_TRUE(hider) << "no pointer hider started with the session";
  ASSERT_TRUE(server_.WaitFor("/board", 30s));
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (Count(server_.Requests(), "/board") < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_GE(Count(server_.Requests(), "/board"), 2) << "the failed kiosk was not restarted";
  EXPECT_FALSE(session.Wait(0ms));
  EXPECT_EQ(harness::Descendant(session.Pid(), "unclutter-xfixes"), hider)
      << "the restart started another pointer hider";

  server_.Set("/board", {200, "<html><body>board</body></html>"});
  const int before = Count(server_.Requests(), "/board");
  while (Count(server_.Requests(), "/board") == before && std::chrono::steady_clock::now() < deadline + 30s) {
    std::this_thread::sleep_for(50ms);
  }
  ExpectKioskShown();
  std::this_thread::sleep_for(1s);
  harness::Run({"xdotool", "key", "Escape"}, x_.Env());
  EXPECT_EQ(session.Wait(20s), 0) << "the session goes on after the kiosk ended with Escape";
  EXPECT_EQ(harness::CurrentMode(x_.Display()).width, 1280);
  EXPECT_FALSE(harness::IsAlive(*hider)) << "the pointer hider outlived the session";
}

TEST_F(Session, KeepsThePointerWhenAsked) {
  folder_.WriteSite("kiosk.txt", server_.Url("/board") + "\n1024x768\n");
  server_.Set("/board", {200, "<html><body>board</body></html>"});
  harness::Process session(Command(), Env({{"TOLLAVEN_KEEP_POINTER", "1"}}));

  ExpectKioskShown();
  EXPECT_FALSE(harness::Descendant(session.Pid(), "unclutter-xfixes"))
      << "the pointer is hidden though it was to be kept";
  harness::Run({"xdotool", "key", "Escape"}, x_.Env());
  EXPECT_EQ(session.Wait(20s), 0);
}

// A stop signal sent to the session alone reaches the kiosk, which puts the
// mode back; the session ends with the kiosk's status and leaves nothing behind.
TEST_F(Session, PassesAStopSignalOnToTheKiosk) {
  folder_.WriteSite("kiosk.txt", server_.Url("/board") + "\n1024x768\n");
  server_.Set("/board", {200, "<html><body>board</body></html>"});
  harness::Process session(Command(), Env());

  const std::optional<pid_t> hider = PointerHider(session);
  ASSERT_TRUE(hider);
  ExpectKioskShown();
  const std::optional<pid_t> kiosk = harness::Descendant(session.Pid(), "tollaven");
  ASSERT_TRUE(kiosk);

  session.Signal(SIGTERM);
  EXPECT_EQ(session.Wait(20s), 143);
  EXPECT_EQ(harness::CurrentMode(x_.Display()).width, 1280);
  EXPECT_FALSE(harness::IsAlive(*kiosk)) << "the kiosk outlived the session";
  EXPECT_FALSE(harness::IsAlive(*hider)) << "the pointer hider outlived the session";
}

// Seconds from `from` to `to`, for messages and bounds.
double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The first `count` times `target` was asked for, once they have come.
std::vector<std::chrono::steady_clock::time_point> WaitForRequests(const harness::HttpServer& server,
                                                                   const std::string& target, std::size_t count,
                                                                   std::chrono::seconds timeout) {
  harness::WaitUntil([&] { return server.RequestTimes(target).size() >= count; }, timeout);
  std::vector<std::chrono::steady_clock::time_point> times = server.RequestTimes(target);
  if (times.size() > count) times.resize(count);
  return times;
}

// While the site's server is down each failed start waits twice as long as
// the one before; a run that lasted starts the count again. The waits are
// lower bounds of the spacing of the kiosk's requests; the start-up around
// them only adds to it.
TEST_F(Session, BacksOffWhileTheServerIsDownAndRestartsQuicklyAfterARunThatLasted) {
  folder_.WriteSite("kiosk.txt", server_.Url("/board") + "\n1024x768\n");
  server_.Set("/board", {404, "down"});
  harness::Process session(Command(),
                           Env({{"TOLLAVEN_RESTART_DELAY", "1"},
                                {"TOLLAVEN_RESTART_DELAY_MAX", "8"},
                                {"TOLLAVEN_STEADY_RUN", "6"},
                                {"TOLLAVEN_KEEP_POINTER", "1"}}),
                           folder_.Path() + "/session.log");

  const auto failed = WaitForRequests(server_, "/board", 3, 60s);
  ASSERT_EQ(failed.size(), 3U) << harness::ReadText(folder_.Path() + "/session.log");
  // The next run loads, stays 7 s, and then fails.
  server_.Set("/board", {200,
                         "<html><body>board<script>setTimeout(() => { location.href = '/down'; }, 7000);"
                         "</script></body></html>"});
  const auto starts = WaitForRequests(server_, "/board", 4, 60s);
  ASSERT_EQ(starts.size(), 4U);
  EXPECT_GE(Seconds(starts[0], starts[1]), 1.0);
  EXPECT_GE(Seconds(starts[1], starts[2]), 2.0) << "the wait did not grow";
  EXPECT_GE(Seconds(starts[2], starts[3]), 4.0) << "the wait did not grow";

  ASSERT_TRUE(server_.WaitFor("/down", 60s)) << "the run that lasted did not fail";
  const auto down = server_.RequestTimes("/down").front();
  const auto after = WaitForRequests(server_, "/board", 5, 60s);
  ASSERT_EQ(after.size(), 5U);
  // 1 s again, not the 8 s the count had reached.
  EXPECT_LT(Seconds(down, after[4]), 6.0) << "the run that lasted did not start the count again";
  EXPECT_GE(Seconds(down, after[4]), 1.0);

  session.Signal(SIGTERM);
  EXPECT_EQ(session.Wait(20s), 143);
}

// A stop signal while the session waits to restart the kiosk ends it then,
// not after the wait, and starts no kiosk again.
TEST_F(Session, AStopSignalWhileWaitingToRestartEndsTheSession) {
  folder_.WriteSite("kiosk.txt", server_.Url("/board") + "\n1024x768\n");
  server_.Set("/board", {404, "down"});
  harness::Process session(Command(), Env({{"TOLLAVEN_RESTART_DELAY", "60"}}));
  const std::optional<pid_t> hider = PointerHider(session);
  ASSERT_TRUE(hider);
  ASSERT_TRUE(server_.WaitFor("/board", 30s));
  ASSERT_TRUE(harness::WaitUntil([&] { return harness::Descendant(session.Pid(), "sleep").has_value(); }, 30s))
      << "the session is not waiting to restart";

  session.Signal(SIGTERM);
  EXPECT_EQ(session.Wait(10s), 143) << "the session went on waiting";
  EXPECT_EQ(Count(server_.Requests(), "/board"), 1);
  EXPECT_FALSE(harness::IsAlive(*hider)) << "the pointer hider outlived the session";
}

// A session started while another kiosk still has the display keeps trying
// until that one is gone, then shows its site at its mode.
TEST_F(Session, WaitsForTheDisplayWhileAnotherKioskHasIt) {
  server_.Set("/board", {200, "<html><body>board</body></html>"});
  folder_.WriteSite("kiosk.txt", server_.Url("/board") + "\n800x600\n");
  harness::Process first(folder_.Command({"kiosk", "-resolution", "1024x768"}), folder_.Env(x_.Display()));
  ASSERT_TRUE(harness::FindKioskWindow(x_.Display(), 30s));
  ASSERT_EQ(harness::CurrentMode(x_.Display()).width, 1024);

  harness::Process session(Command(), Env(), folder_.Path() + "/session.log");
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(session.Wait(0ms)) << "the session gave up";
  EXPECT_EQ(harness::CurrentMode(x_.Display()).width, 1024) << "the session's kiosk touched the display";

  harness::Run({"xdotool", "key", "Escape"}, x_.Env());
  ASSERT_EQ(first.Wait(20s), 0);
  EXPECT_EQ(harness::WaitForSize(x_.Display(), 800, 600).width, 800) << "the session's kiosk never got the display";
  const auto window = harness::FindKioskWindow(x_.Display(), 30s);
  ASSERT_TRUE(window);
  ASSERT_TRUE(harness::WaitForFocus(x_.Display(), window->id, 30s));
  harness::Run({"xdotool", "key", "Escape"}, x_.Env());
  EXPECT_EQ(session.Wait(20s), 0);
  EXPECT_EQ(harness::CurrentMode(x_.Display()).width, 1280) << "the mode from before the first kiosk";
}

}  // namespace
}  // namespace tollaven
