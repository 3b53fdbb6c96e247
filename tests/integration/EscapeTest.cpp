// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/OtherWindow.h"
#include "harness/Process.h"
#include "harness/Waits.h"
#include "harness/Windows.h"
#include "harness/XServer.h"
#include "harness/Xrandr.h"

namespace tollaven {
namespace {

using namespace std::chrono_literals;
using harness::HttpServer;
using harness::KioskFolder;
using harness::OtherWindow;
using harness::Process;
using harness::RunResult;
using harness::ScreenChangeCounter;
using harness::WindowGeometry;
using harness::XServer;

using harness::kPatience;
using harness::WaitUntil;

// Tells the server of every key the page receives, by physical key and
// modifiers (WebKit gives Shift+Tab the key value "Unidentified"), of clicks,
// and that it has loaded. It cancels each key's default action, so Tab cannot
// move the focus out of the page.
constexpr const char* kReportingPage = R"(<!doctype html>
<html><body style="margin:0;height:100vh">
<script>
function report(path) { fetch(path).catch(() => {}); }
addEventListener('keydown', event => {
  event.preventDefault();
  report('/key?code=' + event.code + '&shift=' + event.shiftKey + '&ctrl=' + event.ctrlKey);
});
addEventListener('mousedown', () => report('/click'));
addEventListener('load', () => report('/ready'));
</script>
</body></html>)";

class EscapeTest : public testing::Test {
 protected:
  EscapeTest() {
    server_.Set("/page", {200, kReportingPage});
    for (const char* path : {"/key", "/click", "/ready"}) server_.Set(path, {200, "", "text/plain"});
    folder_.WriteSite("page.txt", server_.Url("/page") + "\n");
  }

  // Starts the kiosk at 1024x768 on the reporting page; returns once the
  // page has loaded in the window.
  WindowGeometry StartKiosk() {
    kiosk_.emplace(folder_.Command({"page", "-resolution", "1024x768"}), folder_.Env(x_.Display()), LogPath());
    const auto window = harness::FindKioskWindow(x_.Display(), kPatience);
    if (!window) throw std::runtime_error("no kiosk window:\n" + Log());
    if (!server_.WaitFor("/ready", kPatience)) throw std::runtime_error("the page did not load:\n" + Log());
    return *window;
  }

  RunResult Xdotool(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), "xdotool");
    return harness::Run(arguments, x_.Env());
  }

  void ExpectMode(int width, int height) const {
    const harness::OutputMode mode = harness::CurrentMode(x_.Display());
    EXPECT_EQ(mode.width, width);
    EXPECT_EQ(mode.height, height);
  }

  std::string Requests() const {
    std::string all;
    for (const std::string& target : server_.Requests()) all += target + "\n";
    return all;
  }

  std::string LogPath() const { return folder_.Path() + "/kiosk.log"; }
  std::string Log() const {
    std::ifstream file(LogPath());
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  XServer x_;
  HttpServer server_;
  KioskFolder folder_;
  std::optional<Process> kiosk_;
};

TEST_F(EscapeTest, EscapeAfterClickingIntoThePageEndsWithTheModeRestored) {
  const WindowGeometry window = StartKiosk();
  ExpectMode(1024, 768);
  Xdotool({"mousemove", std::to_string(window.x + window.width / 2), std::to_string(window.y + window.height / 2)});
  Xdotool({"click", "1"});
  ASSERT_TRUE(server_.WaitFor("/click", kPatience)) << "the click did not reach the page";

  Xdotool({"key", "Escape"});
  EXPECT_EQ(kiosk_->Wait(kPatience), 0) << Log();
  ExpectMode(1280, 1024);
}

TEST_F(EscapeTest, HeldEscapeRestoresOnce) {
  const ScreenChangeCounter changes(x_.Display());
  StartKiosk();
  // Xvnc reports one mode change as two notifications (one for the CRTC's
  // mode, one for the screen's size), so the restore must add exactly as
  // many as the switch did.
  const int forSwitch = changes.Count();
  ASSERT_GT(forSwitch, 0);

  Xdotool({"keydown", "Escape"});
  std::this_thread::sleep_for(300ms);
  Xdotool({"keyup", "Escape"});
  EXPECT_EQ(kiosk_->Wait(kPatience), 0) << Log();
  ExpectMode(1280, 1024);

  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (changes.Count() < 2 * forSwitch && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  // Room for a late, unwanted change to show up.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(changes.Count(), 2 * forSwitch);
}

TEST_F(EscapeTest, OtherKeysReachThePageAndLeaveTheKioskRunning) {
  struct Case {
    const char* typed;  // as xdotool names it
    const char* code;   // as the page sees it
    bool shift;
    bool ctrl;
  };
  const Case cases[] = {
      {"a", "KeyA", false, false},       {"shift+a", "KeyA", true, false},       {"ctrl+a", "KeyA", false, true},
      {"F1", "F1", false, false},        {"shift+F1", "F1", true, false},        {"ctrl+F1", "F1", false, true},
      {"Return", "Enter", false, false}, {"shift+Return", "Enter", true, false}, {"ctrl+Return", "Enter", false, true},
      {"Tab", "Tab", false, false},      {"shift+Tab", "Tab", true, false},      {"ctrl+Tab", "Tab", false, true},
  };
  StartKiosk();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Xdotool({"key", c.typed});
    const std::string report = std::string("/key?code=") + c.code + "&shift=" + (c.shift ? "true" : "false") +
                               "&ctrl=" + (c.ctrl ? "true" : "false");
    ASSERT_TRUE(server_.WaitFor(report, kPatience)) << "the page did not get it; it asked for:\n" << Requests();
    EXPECT_EQ(kiosk_->Wait(0ms), std::nullopt) << Log();
  }
  ExpectMode(1024, 768);
}

// The page's popups take the keyboard while they are open: the editing menu
// of a text field and a list's drop-down. One Escape, even a 5 ms tap, ends
// the kiosk all the same.
TEST_F(EscapeTest, AShortEscapeTapEndsTheKioskWithAPopupOfThePageOpen) {
  struct Case {
    const char* name;
    std::vector<std::string> opening;  // xdotool's arguments, the kiosk's window at the origin
  };
  const Case cases[] = {{"editing menu", {"mousemove", "200", "125", "click", "3"}},
                        {"list drop-down", {"key", "Tab", "Tab", "space"}}};
  server_.Set("/popups", {200,
                          "<!doctype html><html><body style='margin:0; height:100vh'>"
                          "<input value='some text' "
                          "style='position:absolute; left:100px; top:100px; width:300px; height:50px'>"
                          "<select style='position:absolute; left:100px; top:300px; width:300px; height:50px'>"
                          "<option>one<option>two<option>three</select><script>"
                          "addEventListener('load', () => fetch('/ready' + location.search));</script></body></html>"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string query = std::string("?") + c.opening.front();
    folder_.WriteSite("popups.txt", server_.Url("/popups") + query + "\n");
    kiosk_.emplace(folder_.Command({"popups", "-resolution", "1024x768"}), folder_.Env(x_.Display()), LogPath());
    const auto window = harness::FindKioskWindow(x_.Display(), kPatience);
    ASSERT_TRUE(window) << Log();
    ASSERT_TRUE(server_.WaitFor("/ready" + query, kPatience)) << Log();
    Xdotool(c.opening);
    ASSERT_TRUE(WaitUntil([&] { return harness::ShownWindows(x_.Display()).size() > 1; })) << "no popup showed";
    Xdotool({"keydown", "Escape"});
    std::this_thread::sleep_for(5ms);
    Xdotool({"keyup", "Escape"});
    EXPECT_EQ(kiosk_->Wait(kPatience), 0) << Log();
    ExpectMode(1280, 1024);
  }
}

// With or without a window manager, which decides who gets the focus.
class EscapeFocusTest : public EscapeTest, public testing::WithParamInterface<bool> {
 protected:
  bool UnderWindowManager() const { return GetParam(); }
  RunResult Focus(unsigned long window) const {
    return Xdotool({UnderWindowManager() ? "windowactivate" : "windowfocus", "--sync", std::to_string(window)});
  }
};

TEST_P(EscapeFocusTest, EscapeTypedIntoAnotherProgramLeavesTheKioskRunning) {
  if (UnderWindowManager()) x_.StartWindowManager();
  const WindowGeometry kiosk = StartKiosk();
  const OtherWindow other(x_.Display());
  ASSERT_EQ(Focus(other.Id()).status, 0);

  Xdotool({"key", "Escape"});
  ASSERT_TRUE(other.WaitForEscapePresses(1, kPatience)) << "Escape did not reach the other program";
  // The kiosk would have ended at once, at its next 1 ms tick at the latest.
  EXPECT_EQ(kiosk_->Wait(1s), std::nullopt) << Log();
  ExpectMode(1024, 768);

  ASSERT_EQ(Focus(kiosk.id).status, 0);
  Xdotool({"key", "Escape"});
  EXPECT_EQ(kiosk_->Wait(kPatience), 0) << Log();
  ExpectMode(1280, 1024);
  EXPECT_EQ(other.EscapePresses(), 1);
}

INSTANTIATE_TEST_SUITE_P(Desktop, EscapeFocusTest, testing::Bool(), [](const testing::TestParamInfo<bool>& param) {
  return param.param ? "UnderOpenbox" : "WithoutWindowManager";
});

// X reports no press for a key that went down while another window had the
// focus; the 1 ms tick still finds it held once the kiosk has the focus.
TEST_F(EscapeTest, EscapeAlreadyHeldWhenTheKioskGetsTheFocusEndsIt) {
  // Without auto-repeat no later press arrives to give the key away.
  ASSERT_EQ(harness::Run({"xset", "r", "off"}, x_.Env()).status, 0);
  const WindowGeometry kiosk = StartKiosk();
  const OtherWindow other(x_.Display());
  ASSERT_EQ(Xdotool({"windowfocus", "--sync", std::to_string(other.Id())}).status, 0);
  Xdotool({"keydown", "Escape"});
  ASSERT_TRUE(other.WaitForEscapePresses(1, kPatience));
  EXPECT_EQ(kiosk_->Wait(1s), std::nullopt) << Log();

  // No --sync: the kiosk may be gone before xdotool sees the focus arrive.
  Xdotool({"windowfocus", std::to_string(kiosk.id)});
  const std::optional<int> status = kiosk_->Wait(kPatience);
  Xdotool({"keyup", "Escape"});
  EXPECT_EQ(status, 0) << Log();
  ExpectMode(1280, 1024);
}

}  // namespace
}  // namespace tollaven
