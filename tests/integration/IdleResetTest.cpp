// SPDX-License-Identifier: MIT
// The idle reset on X11, with a visitor's keys and pointer: the kiosk shows
// the site's own address again once nobody has touched it for the set time.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/Process.h"
#include "harness/Text.h"
#include "harness/VisitedPage.h"
#include "harness/Waits.h"
#include "harness/XServer.h"

namespace tollaven::harness {
namespace {

using namespace std::chrono_literals;

// The site's page as it starts: one entry of history, at scale 1.
constexpr const char* kFresh = "/report?loaded&page=a&length=1&scale=1.0";

class IdleResetTest : public testing::Test {
 protected:
  IdleResetTest() {
    server_.Set("/a",
                {200, VisitedPage("a", "",
                                  "<a href=/b style='display:block; height:300px; background:white'>next</a>"
                                  "<a href=/slow style='display:block; height:300px; background:gray'>slow</a>")});
    server_.Set("/b", {200, VisitedPage("b", "", "")});
    server_.Set("/report", {200, "", "text/plain"});
    folder_.WriteSite("site.txt", server_.Url("/a") + "\n");
  }

  // Starts the kiosk on the site with TOLLAVEN_IDLE_RESET=`idleReset`;
  // returns once its page has loaded.
  void Start(const std::string& idleReset) {
    Environment env = folder_.Env(x_.Display());
    env.emplace_back("TOLLAVEN_IDLE_RESET", idleReset);
    kiosk_.emplace(folder_.Command({"site"}), env, LogPath());
    ASSERT_TRUE(server_.WaitFor(kFresh, kPatience)) << Requests() << Log();
  }

  void Xdotool(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), "xdotool");
    ASSERT_EQ(harness::Run(arguments, x_.Env()).status, 0);
  }
  // A click on the page's link at that height, which loads its page.
  void Follow(int y) const { Xdotool({"mousemove", "640", std::to_string(y), "click", "1"}); }

  long Seen(const std::string& target) const { return server_.TimesAsked(target); }
  std::string ResetLine() const { return "tollaven: idle for 2 s: showing " + server_.Url("/a") + " again"; }

  std::string LogPath() const { return folder_.Path() + "/kiosk.log"; }
  std::string Log() const { return "kiosk output:\n" + ReadText(LogPath()); }
  std::string Requests() const { return server_.RequestList(); }

  XServer x_;
  HttpServer server_;
  KioskFolder folder_;
  std::optional<Process> kiosk_;
};

// Keys and the pointer are a visitor's input: while they come, the kiosk
// never starts over; once they stop, it does, the set time after the last.
TEST_F(IdleResetTest, KeysAndThePointerKeepTheVisitAndTheResetComesTheSetTimeAfterTheLast) {
  Start("2");
  Follow(150);
  ASSERT_TRUE(server_.WaitFor("/report?loaded&page=b&length=2", kPatience)) << Requests();
  std::chrono::steady_clock::time_point lastKey;
  for (int key = 0; key < 4; ++key) {
    std::this_thread::sleep_for(700ms);
    Xdotool({"key", "a"});
    lastKey = std::chrono::steady_clock::now();
  }
  EXPECT_EQ(Seen(kFresh), 1) << "started over while a visitor typed\n" << Requests();
  ASSERT_TRUE(WaitUntil([&] { return Seen(kFresh) == 2; })) << Requests() << Log();
  EXPECT_GE(server_.RequestTimes("/a").back() - lastKey, 1900ms);
  EXPECT_EQ(KioskReports(ReadText(LogPath())), std::vector<std::string>{ResetLine()});

  // The pointer alone, moved over the site's page, makes it a visit again.
  for (const char* x : {"300", "500", "700"}) {
    Xdotool({"mousemove", x, "800"});
    std::this_thread::sleep_for(700ms);
  }
  EXPECT_EQ(Seen(kFresh), 2) << Requests();
  ASSERT_TRUE(WaitUntil([&] { return Seen(kFresh) == 3; })) << Requests() << Log();
  EXPECT_EQ(kiosk_->Wait(0ms), std::nullopt) << Log();
}

// Whatever the visitor's page is doing when the time is up, it gives way to
// the site: a page still loading (whose late answer then changes nothing),
// a page that asks to be stayed on, a page showing a dialog.
struct LeftPageCase {
  const char* name;
  std::string head;            // of the page the visitor went to
  std::chrono::seconds delay;  // before the server answers with it
  bool dialogSaid;             // a line for the page's dialog before the reset's
};

void PrintTo(const LeftPageCase& c, std::ostream* out) { *out << c.name; }

class IdleResetLeavingAPage : public IdleResetTest, public testing::WithParamInterface<LeftPageCase> {};

TEST_P(IdleResetLeavingAPage, TheSiteShowsAsIfTheVisitorsPageHadLoaded) {
  const LeftPageCase& c = GetParam();
  server_.Set("/left", {200, VisitedPage("left", c.head, "<input autofocus>"), "text/html", c.delay});
  server_.Set("/a", {200, VisitedPage("a", "", "<a href=/left style='display:block; height:300px'>next</a>")});
  Start("2");
  Follow(150);
  ASSERT_TRUE(server_.WaitFor("/left", kPatience)) << Requests();
  if (c.delay.count() == 0) {
    ASSERT_TRUE(server_.WaitFor("/report?loaded&page=left", kPatience)) << Requests();
    // The page has had a visitor's gesture: it may ask to stay.
    Xdotool({"type", "abc"});
  }
  ASSERT_TRUE(WaitUntil([&] { return Seen(kFresh) == 2; }, 5s)) << Requests() << Log();
  std::vector<std::string> lines = KioskReports(ReadText(LogPath()));
  if (c.dialogSaid) {
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().starts_with("tollaven: alert on " + server_.Url("/left"))) << Log();
    lines.erase(lines.begin());
  }
  EXPECT_EQ(lines, std::vector<std::string>{ResetLine()}) << Log();
  // Past the slow page's answer.
  std::this_thread::sleep_for(c.delay);
  EXPECT_EQ(Seen("/report?loaded&page=left&length=1&scale=1.0") + Seen("/report?loaded&page=left&length=2&scale=1.0"),
            c.delay.count() == 0 ? 1 : 0)
      << Requests();
  EXPECT_EQ(kiosk_->Wait(0ms), std::nullopt) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    , IdleResetLeavingAPage,
    testing::Values(
        LeftPageCase{"StillLoading", "", 5s, false},
        LeftPageCase{"AskingToStay",
                     "<script>addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = 'stay'; });"
                     "</script>",
                     0s, false},
        LeftPageCase{"ShowingAnAlert",
                     "<script>addEventListener('load', () => setTimeout(() => alert('Hi'), 100));</script>", 0s, true}),
    [](const testing::TestParamInfo<LeftPageCase>& p) { return std::string(p.param.name); });

// A value that is not whole seconds is said once, and the kiosk then never
// starts over.
TEST_F(IdleResetTest, AValueThatIsNotWholeSecondsIsSaidAndTheKioskKeepsTheVisitorsPage) {
  Start("2m");
  Follow(150);
  ASSERT_TRUE(server_.WaitFor("/report?loaded&page=b&length=2", kPatience)) << Requests();
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(Seen(kFresh), 1) << Requests();
  EXPECT_EQ(KioskReports(ReadText(LogPath())),
            std::vector<std::string>{"tollaven: TOLLAVEN_IDLE_RESET=2m is not a whole number of seconds from 0 to "
                                     "86400; the kiosk does not start over when idle"});
  EXPECT_EQ(kiosk_->Wait(0ms), std::nullopt) << Log();
}

}  // namespace
}  // namespace tollaven::harness
