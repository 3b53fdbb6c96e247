// SPDX-License-Identifier: MIT
// The page processes run in the engine's sandbox: their own pid namespace
// and a seccomp filter, read from /proc while the page is shown; a local
// site and a served one still load, with the image and the video beside the
// page, and a local page reads nothing of the machine's files outside its
// own folder. Where the machine cannot make the sandbox's namespaces, the
// kiosk ends before it touches the display, unless the operator runs pages
// unconfined by the engine's switch.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/Process.h"
#include "harness/ProcessTree.h"
#include "harness/TestMedia.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "harness/XServer.h"
#include "harness/Xrandr.h"

namespace tollaven::harness {
namespace {

constexpr const char* kSwitch = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

// What /proc says of a process's confinement.
struct Confinement {
  int pidNamespaces = 0;  // the numbers on NSpid: 2 inside a pid namespace of its own
  int seccomp = -1;       // 2: a filter
};

Confinement ConfinementOf(pid_t pid) {
  Confinement confinement;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    if (name == "NSpid:") {
      for (std::string number; fields >> number;) ++confinement.pidNamespaces;
    } else if (name == "Seccomp:") {
      fields >> confinement.seccomp;
    }
  }
  return confinement;
}

// Reports, once each has loaded or failed, the image's width, the video's
// size beside the page and the size of one in a folder next to the page's.
std::string Page(const std::string& reportUrl) {
  return "<!doctype html><html><body><h1>Board</h1><img id=i src=dot.svg>"
         "<video id=v muted src=clip.webm></video><video id=o muted src=../elsewhere/clip.webm></video><script>"
         "const seen = {};"
         "function size(m) { return new Promise(done => {"
         "  m.addEventListener('loadeddata', () => done(m.videoWidth + 'x' + m.videoHeight));"
         "  m.addEventListener('error', () => done('error')); }); }"
         "const image = new Promise(done => { i.onload = () => done(i.naturalWidth); i.onerror = () => done('error'); "
         "});"
         "Promise.all([image, size(v), size(o)]).then(([w, video, outside]) => {"
         "  new Image().src = '" +
         reportUrl +
         "?image=' + w + '&video=' + video + '&outside=' + outside; });"
         "</script></body></html>";
}

constexpr const char* kDot = "<svg xmlns='http://www.w3.org/2000/svg' width='7' height='5'/>";

class PageSandbox : public testing::Test {
 protected:
  PageSandbox() {
    const MediaFile clip = MakeMedia(MediaKind::WebmWithSound, 1);
    for (const char* folderName : {"board", "elsewhere"}) {
      const std::string prefix = std::string("/") + folderName + "/";
      server.Set(prefix + "index.html", {200, Page(server.Url("/report"))});
      server.Set(prefix + "dot.svg", {200, kDot, "image/svg+xml"});
      server.Set(prefix + "clip.webm", {200, clip.bytes, clip.contentType});
      folder.WriteFile(prefix.substr(1) + "index.html", Page(server.Url("/report")));
      folder.WriteFile(prefix.substr(1) + "dot.svg", kDot);
      folder.WriteFile(prefix.substr(1) + "clip.webm", clip.bytes);
    }
  }

  std::unique_ptr<Process> Start(const std::string& address, const std::vector<std::string>& before = {},
                                 const Environment& extra = {}) {
    folder.WriteSite("board.txt", address + "\n800x600\n");
    Environment env = folder.Env(x.Display());
    const Environment silent = SilentAudio();
    env.insert(env.end(), silent.begin(), silent.end());
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<std::string> command = before;
    for (const std::string& part : folder.Command({"board"})) command.push_back(part);
    return std::make_unique<Process>(command, env, Log());
  }

  std::string Log() const { return folder.Path() + "/kiosk.log"; }

  XServer x;
  HttpServer server;
  KioskFolder folder;
};

struct SiteCase {
  const char* name;
  bool local;
  const char* report;
};

void PrintTo(const SiteCase& c, std::ostream* out) { *out << c.name; }

class Sites : public PageSandbox, public testing::WithParamInterface<SiteCase> {};

TEST_P(Sites, PagesRunConfinedAndTheSiteLoadsWithWhatIsBesideIt) {
  const SiteCase& c = GetParam();
  const auto kiosk = Start(c.local ? folder.Path() + "/board/index.html" : server.Url("/board/index.html"));
  const auto report = server.WaitFor("/report?", kPatience);
  ASSERT_TRUE(report) << ReadText(Log());
  EXPECT_EQ(*report, std::string("/report?") + c.report);
  const std::vector<pid_t> pages = PageProcesses(kiosk->Pid());
  ASSERT_FALSE(pages.empty());
  for (const pid_t page : pages) {
    const Confinement confinement = ConfinementOf(page);
    EXPECT_EQ(confinement.pidNamespaces, 2) << "page process " << page << " shares the kiosk's pid namespace";
    EXPECT_EQ(confinement.seccomp, 2) << "page process " << page << " has no seccomp filter";
  }
  EXPECT_EQ(kiosk->Stop(), 143) << ReadText(Log());
}

// A served page reaches its server's other folders; a local one reads only
// its own folder.
INSTANTIATE_TEST_SUITE_P(PageSandbox, Sites,
                         testing::Values(SiteCase{"Local", true, "image=7&video=160x120&outside=error"},
                                         SiteCase{"Served", false, "image=7&video=160x120&outside=160x120"}),
                         [](const testing::TestParamInfo<SiteCase>& c) { return std::string(c.param.name); });

TEST_F(PageSandbox, WithoutNamespacesTheKioskEndsBeforeItTouchesTheDisplay) {
  const auto kiosk = Start(server.Url("/board/index.html"), {TOLLAVEN_TEST_NO_NAMESPACES});
  EXPECT_EQ(kiosk->Wait(kPatience), 6);
  const std::vector<std::string> lines = KioskReports(ReadText(Log()));
  ASSERT_EQ(lines.size(), 1U) << ReadText(Log());
  EXPECT_TRUE(lines[0].starts_with("tollaven: the browser's sandbox cannot start here (bwrap: ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(std::string("); set ") + kSwitch + "=1 to show pages unconfined")) << lines[0];
  const OutputMode mode = CurrentMode(x.Display());
  EXPECT_EQ(mode.width, 1280);
  EXPECT_EQ(mode.height, 1024);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(PageSandbox, WithoutNamespacesTheOperatorsSwitchShowsPagesUnconfined) {
  const auto kiosk = Start(server.Url("/board/index.html"), {TOLLAVEN_TEST_NO_NAMESPACES}, {{kSwitch, "1"}});
  ASSERT_TRUE(server.WaitFor("/report?", kPatience)) << ReadText(Log());
  const std::vector<pid_t> pages = PageProcesses(kiosk->Pid());
  ASSERT_FALSE(pages.empty());
  for (const pid_t page : pages) EXPECT_EQ(ConfinementOf(page).pidNamespaces, 1);
  EXPECT_EQ(kiosk->Stop(), 143);
  EXPECT_EQ(ReadText(Log()), "tollaven: stopped by SIGTERM\n");
}

}  // namespace
}  // namespace tollaven::harness
