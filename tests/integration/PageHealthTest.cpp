// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/MemoryGroup.h"
#include "harness/Process.h"
#include "harness/ProcessTree.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "harness/Windows.h"
#include "harness/XServer.h"
#include "harness/Xrandr.h"

namespace tollaven::harness {
namespace {

using namespace std::chrono_literals;

// A page that stops answering, one that is only busy, and a page process the
// kernel's out-of-memory killer ends: what the kiosk does, what it says, and
// that it leaves neither the display nor a page process behind.
class PageHealth : public testing::Test {
 protected:
  // The page calls report('a=1') to have the server see /report?a=1, and
  // `then` once the server has answered.
  std::string Page(const std::string& script) const {
    return "<!doctype html><html><head><script>function report(q, then) { const i = new Image();"
           " if (then) i.onload = i.onerror = then; i.src = '" +
           server.Url("/report?") + "' + q; }\n" + script + "</script></head><body>kiosk page</body></html>";
  }

  std::unique_ptr<Process> Start(const std::string& path, const Environment& extra = {},
                                 const MemoryGroup* group = nullptr) {
    folder.WriteSite("site.txt", server.Url(path) + "\n");
    Environment env = folder.Env(x.Display());
    env.insert(env.end(), extra.begin(), extra.end());
    const std::vector<std::string> command = folder.Command({"site", "-resolution", "800x600"});
    return std::make_unique<Process>(group != nullptr ? group->Enter(command) : command, env, Log());
  }

  std::string Log() const { return folder.Path() + "/kiosk.log"; }
  std::string Output() const { return "kiosk output:\n" + ReadText(Log()); }

  // The kiosk ends with `status`, saying `reason` (nothing for 0), the display
  // back at its mode, and no page process left.
  void ExpectEnds(Process& kiosk, int status, const std::string& reason, const std::vector<pid_t>& pages) const {
    const auto ended = kiosk.Wait(kPatience);
    ASSERT_TRUE(ended) << "still running\n" << Output();
    EXPECT_EQ(*ended, status) << Output();
    EXPECT_EQ(KioskReports(ReadText(Log())),
              reason.empty() ? std::vector<std::string>{} : std::vector<std::string>{reason});
    EXPECT_EQ(CurrentMode(x.Display()).width, 1280);
    for (const pid_t page : pages) {
      EXPECT_TRUE(WaitUntil([&] { return !IsAlive(page); }, 5s)) << "page process " << page << " outlived the kiosk";
    }
  }

  XServer x;
  HttpServer server;
  KioskFolder folder;
};

// Busy for 2 s every 3 s, twice, then a script that never returns; the
// bound, 4 s, is shortened for the test.
TEST_F(PageHealth, ABusyPageRunsOnAndOneThatStopsAnsweringEndsTheKiosk) {
  server.Set("/heavy", {200, Page("let round = 0;"
                                  "function busy() { const end = Date.now() + 2000; while (Date.now() < end) {}"
                                  "  report('round=' + ++round);"
                                  "  if (round < 2) setTimeout(busy, 1000);"
                                  "  else setTimeout(() => report('hanging', () => { for (;;) {} }), 500); }"
                                  "addEventListener('load', () => setTimeout(busy, 500));")});
  const auto kiosk = Start("/heavy", {{"TOLLAVEN_HUNG_PAGE_TIMEOUT", "4"}});
  ASSERT_TRUE(server.WaitFor("/report?round=2", kPatience)) << Output();
  EXPECT_FALSE(kiosk->Wait(0ms)) << "a busy page counted as hung\n" << Output();
  ASSERT_TRUE(server.WaitFor("/report?hanging", 10s)) << Output();
  const auto hung = std::chrono::steady_clock::now();
  const std::vector<pid_t> pages = PageProcesses(kiosk->Pid());
  EXPECT_FALSE(kiosk->Wait(3s)) << "ended before the bound\n" << Output();
  ExpectEnds(*kiosk, 5, "tollaven: the page " + server.Url("/heavy") + " has not answered for 4 s", pages);
  EXPECT_LT(std::chrono::steady_clock::now() - hung, 9s);
}

TEST_F(PageHealth, EscapeEndsTheKioskWhileThePageHangs) {
  server.Set("/hang", {200, Page("addEventListener('load', () => report('hanging', () => { for (;;) {} }));")});
  const auto kiosk = Start("/hang");
  const auto window = FindKioskWindow(x.Display(), kPatience);
  ASSERT_TRUE(window) << Output();
  ASSERT_TRUE(WaitForFocus(x.Display(), window->id, kPatience));
  ASSERT_TRUE(server.WaitFor("/report?hanging", kPatience)) << Output();
  const std::vector<pid_t> pages = PageProcesses(kiosk->Pid());
  ASSERT_FALSE(pages.empty());
  std::this_thread::sleep_for(1s);
  ASSERT_EQ(harness::Run({"xdotool", "key", "Escape"}, x.Env()).status, 0);
  ExpectEnds(*kiosk, 0, "", pages);
}

// As a kiosk whose page grows without end meets its machine's memory: the
// kernel ends the largest process, the page's, with SIGKILL, as kill -9 would.
TEST_F(PageHealth, APageProcessTheOutOfMemoryKillerEndsIsSaidSo) {
  std::string whyNot;
  const auto group = MemoryGroup::Make(500LL << 20, whyNot);
  if (!group) GTEST_SKIP() << whyNot;
  server.Set("/growing", {200, Page("const kept = []; addEventListener('load', () => setInterval(() => {"
                                    " for (let i = 0; i < 4; ++i) kept.push(new Uint8Array(16 << 20).fill(1)); }, 20));")});
  const auto kiosk = Start("/growing", {}, group.get());
  ExpectEnds(*kiosk, 3, "tollaven: the kernel's out-of-memory killer ended the page process", {});
}

}  // namespace
}  // namespace tollaven::harness
