// SPDX-License-Identifier: MIT
// What a visitor does at the kiosk on KWin, whose fake input gives the tests
// a keyboard, a pointer and a touch screen.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include "harness/Compositor.h"
#include "harness/KioskOnWayland.h"
#include "harness/KwinHands.h"
#include "harness/KwinWindows.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "harness/Windows.h"

namespace tollaven::harness {
namespace {

using namespace std::chrono_literals;

// Long enough for a popup the page opened to show and take the keyboard.
constexpr auto kGrace = 700ms;

class KdeVisitorTest : public KioskOnWayland {
 protected:
  static void SetUpTestSuite() { kwin_ = new Compositor(Compositor::Kind::KWin); }
  static void TearDownTestSuite() {
    delete kwin_;
    kwin_ = nullptr;
  }
  Environment CompositorEnv() const override { return kwin_->Env(); }

  bool KioskActive() const {
    return WaitUntil([&] {
      for (const KwinWindow& window : KwinWindows(kwin_->Socket())) {
        if (window.title == kKioskCaption && window.active) return true;
      }
      return false;
    });
  }

  // Points at (x, y) once the page sees the pointer move there: KWin gives
  // the seat a pointer only with the fake input's first motion, and the
  // kiosk takes it up a moment later.
  void PointTo(KwinHands& hands, int x, int y) const {
    const std::string seen = "/report?moved=" + std::to_string(x) + "," + std::to_string(y);
    int nudge = 0;
    ASSERT_TRUE(WaitUntil([&] {
      hands.PointTo(x + 1 - (nudge++ % 2), y);
      hands.PointTo(x, y);
      return server_.WaitFor(seen, 100ms).has_value();
    })) << Requests();
  }

  static Compositor* kwin_;
};

Compositor* KdeVisitorTest::kwin_ = nullptr;

// The page's popups take the keyboard while they are open: the editing
// menu of a text field (a right click, the menu key) and a list's drop-down.
// One Escape ends the kiosk all the same, as on X11.
struct PopupCase {
  const char* name;
  void (*open)(KwinHands& hands);
  std::pair<int, int> pointAt;  // where the pointer is first, ready for a click
};

void PrintTo(const PopupCase& c, std::ostream* out) { *out << c.name; }

class EscapeWithAPopup : public KdeVisitorTest, public testing::WithParamInterface<PopupCase> {};

TEST_P(EscapeWithAPopup, EndsTheKioskAtOnce) {
  server_.Set("/popups", {200,
                          "<!doctype html><html><body style='margin:0; height:100vh; background:#0c8822'>"
                          "<input id=field autofocus value='some text' "
                          "style='position:absolute; left:100px; top:100px; width:300px; height:50px'>"
                          "<select style='position:absolute; left:100px; top:300px; width:300px; height:50px'>"
                          "<option>one<option>two<option>three</select><script>"
                          "function report(q) { fetch('/report?' + q).catch(() => {}); }"
                          "addEventListener('load', () => report('loaded'));"
                          "addEventListener('mousemove', e => report('moved=' + e.clientX + ',' + e.clientY));"
                          "addEventListener('mousedown', e => report('pressed=' + e.target.tagName));"
                          "addEventListener('contextmenu', e => report('pressed=' + e.target.tagName));"
                          "addEventListener('keydown', e => report('key=' + e.key));"
                          "</script></body></html>"});
  server_.Set("/report", {200, "", "text/plain"});
  folder_.WriteSite("popups.txt", server_.Url("/popups") + "\n");
  Start({"popups"});
  ASSERT_TRUE(server_.WaitFor("/report?loaded", kPatience)) << Requests() << Log();
  ASSERT_TRUE(KioskActive()) << Log();
  KwinHands hands(kwin_->Socket());
  PointTo(hands, GetParam().pointAt.first, GetParam().pointAt.second);
  GetParam().open(hands);
  ASSERT_TRUE(server_.WaitFor("/report?pressed=", kPatience)) << Requests();
  std::this_thread::sleep_for(kGrace);
  // The popup has the keyboard: a key that means nothing to it reaches no page.
  hands.Key(kKeyQ);
  std::this_thread::sleep_for(kGrace);
  ASSERT_EQ(server_.WaitFor("/report?key=q", 0ms), std::nullopt) << "no popup took the keyboard\n" << Requests();

  hands.Key(kKeyEscape);
  EXPECT_EQ(kiosk_->Wait(kPatience), 0) << Log();
  EXPECT_TRUE(KioskReports(ReadText(LogPath())).empty()) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    , EscapeWithAPopup,
    testing::Values(
        PopupCase{"EditingMenuFromARightClick", [](KwinHands& hands) { hands.Click(kRightButton); }, {250, 125}},
        PopupCase{"EditingMenuFromTheMenuKey", [](KwinHands& hands) { hands.Key(kKeyMenu); }, {640, 900}},
        PopupCase{"ListDropDown", [](KwinHands& hands) { hands.Click(kLeftButton); }, {250, 325}}),
    [](const testing::TestParamInfo<PopupCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tollaven::harness
