// SPDX-License-Identifier: MIT
// What a visitor does at the kiosk on KWin, whose fake input gives the tests
// a keyboard, a pointer and a touch screen.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <ostream>
#include <thread>

#include "harness/Compositor.h"
#include "harness/KioskOnWayland.h"
#include "harness/KwinHands.h"
#include "harness/KwinWindows.h"
#include "harness/Text.h"
#include "harness/Waits.h"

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
        if (window.title == "Brisund" && window.active) return true;
      }
      return false;
    });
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

INSTANTIATE_TEST_SUITE_P(, EscapeWithAPopup,
                         testing::Values(PopupCase{"EditingMenuFromARightClick",
                                                   [](KwinHands& hands) {
                                                     hands.PointTo(250, 125);
                                                     hands.Click(kRightButton);
                                                   }},
                                         PopupCase{"EditingMenuFromTheMenuKey",
                                                   [](KwinHands& hands) { hands.Key(kKeyMenu); }},
                                         PopupCase{"ListDropDown",
                                                   [](KwinHands& hands) {
                                                     hands.PointTo(250, 325);
                                                     hands.Click(kLeftButton);
                                                   }}),
                         [](const testing::TestParamInfo<PopupCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tollaven::harness
