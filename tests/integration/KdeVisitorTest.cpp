// SPDX-License-Identifier: MIT
// What a visitor does at the kiosk on KWin, whose fake input gives the tests
// a keyboard, a pointer and a touch screen.
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness/Compositor.h"
#include "harness/KioskOnKwin.h"
#include "harness/KwinHands.h"
#include "harness/KwinWindows.h"
#include "harness/Text.h"
#include "harness/VisitedPage.h"
#include "harness/Waits.h"
#include "harness/Windows.h"

namespace tollaven::harness {
namespace {

using namespace std::chrono_literals;

// Long enough for a popup the page opened to show and take the keyboard.
constexpr auto kGrace = 700ms;

class KdeVisitorTest : public KioskOnKwin {
 protected:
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

  // Taps at (x, y) until the server has seen `target`: the seat has a touch
  // screen only from the fake input's first touch on, and the kiosk takes
  // it up a moment later.
  void TapUntil(KwinHands& hands, int x, int y, const std::string& target) const {
    ASSERT_TRUE(WaitUntil([&] {
      hands.Tap(x, y);
      return server_.WaitFor(target, 400ms).has_value();
    })) << Requests();
  }

  // How often the server has seen `target`.
  long Seen(const std::string& target) const { return server_.TimesAsked(target); }
};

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

// The engine zooms between two fingers whatever the page asked; the kiosk
// zooms a page only as far as its viewport and its touch-action allow.
TEST_F(KdeVisitorTest, APinchZoomsAPageAsFarAsItsViewportAndTouchActionAllow) {
  struct Case {
    const char* name;
    std::string head;
    std::string body;  // the pinch is in the middle of the screen
    double least;      // the scale after the pinch, from
    double most;       // to
    std::chrono::milliseconds step = 12ms;
  };
  const Case cases[] = {
      {"no wish", "", "", 2.9, 3.0},
      {"user-scalable=no", "<meta name=viewport content='width=device-width, user-scalable=no'>", "", 1.0, 1.0},
      {"user-scalable=0", "<meta name=viewport content='user-scalable=0'>", "", 1.0, 1.0},
      {"maximum-scale=1", "<meta name=viewport content='initial-scale=1, maximum-scale=1.0'>", "", 1.0, 1.0},
      // The engine begins to zoom a moment into a pinch (once the page has
      // told it the page's geometry); a pinch at a person's pace gets there
      // before the page's maximum.
      {"maximum-scale=2", "<meta name=viewport content='maximum-scale=2'>", "", 1.9, 2.0, 50ms},
      {"user-scalable=yes", "<meta name=viewport content='user-scalable=yes'>", "", 2.9, 3.0},
      {"touch-action pan-x pan-y", "", "<div style='height:100vh; touch-action: pan-x pan-y'></div>", 1.0, 1.0},
      {"touch-action none on an ancestor", "", "<div style='touch-action: none'><div style='height:100vh'></div></div>",
       1.0, 1.0},
      {"touch-action manipulation", "", "<div style='height:100vh; touch-action: manipulation'></div>", 2.9, 3.0},
  };
  // Page 0 is for the first touch, the cases' pages follow; each goes on to
  // the next once it has said how far it was zoomed.
  const auto page = [&](std::size_t number, const std::string& head, const std::string& body) {
    const std::string next =
        "<script>addEventListener('touchend', e => { if (e.touches.length == 0) "
        "setTimeout(() => location = '/pinch" +
        std::to_string(number + 1) + "', 600); });</script>";
    server_.Set("/pinch" + std::to_string(number), {200, VisitedPage(std::to_string(number), head + next, body)});
  };
  page(0, "", "");
  for (std::size_t i = 0; i < std::size(cases); ++i) page(i + 1, cases[i].head, cases[i].body);
  server_.Set("/report", {200, "", "text/plain"});
  folder_.WriteSite("pinch.txt", server_.Url("/pinch0") + "\n");
  Start({"pinch"});
  ASSERT_TRUE(server_.WaitFor("/report?loaded&page=0", kPatience)) << Requests() << Log();
  ASSERT_TRUE(KioskActive()) << Log();
  KwinHands hands(kwin_->Socket());
  // The first page's tap is the fake input's first touch.
  TapUntil(hands, 640, 512, "/report?touched&page=0");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string shown = "page=" + std::to_string(i + 1) + "&";
    ASSERT_TRUE(server_.WaitFor("/report?loaded&" + shown, kPatience)) << Requests();
    hands.Pinch(640, 512, 100, 500, c.step);
    const auto lifted = server_.WaitFor("/report?lifted&" + shown, kPatience);
    ASSERT_TRUE(lifted) << Requests();
    const double scale = std::stod(lifted->substr(lifted->find("&scale=") + 7));
    EXPECT_GE(scale, c.least) << *lifted;
    EXPECT_LE(scale, c.most) << *lifted;
  }
  EXPECT_TRUE(KioskReports(ReadText(LogPath())).empty()) << Log();
}

// A visitor follows a link and zooms the next page; once nobody has
// touched the screen for the idle reset's time, the kiosk shows the site's
// own address again, at scale 1, with no page to go back to, and says so
// once. Nobody touches that page: it is left alone.
TEST_F(KdeVisitorTest, ATouchedKioskStartsOverWhenIdleAndAnUntouchedOneStays) {
  server_.Set("/a",
              {200, VisitedPage("a", "", "<a href=/b style='display:block; height:300px; background:white'>next</a>")});
  server_.Set("/b", {200, VisitedPage("b", "", "")});
  server_.Set("/report", {200, "", "text/plain"});
  folder_.WriteSite("site.txt", server_.Url("/a") + "\n");
  const std::string fresh = "/report?loaded&page=a&length=1&scale=1.0";
  Start({"site"}, {{"TOLLAVEN_IDLE_RESET", "2"}});
  ASSERT_TRUE(server_.WaitFor(fresh, kPatience)) << Requests() << Log();
  ASSERT_TRUE(KioskActive()) << Log();

  KwinHands hands(kwin_->Socket());
  TapUntil(hands, 640, 150, "/report?loaded&page=b&length=2&scale=1.0");
  hands.Pinch(640, 600, 100, 500);
  ASSERT_TRUE(server_.WaitFor("/report?zoomed&page=b&length=2&scale=3.0", kPatience)) << Requests();
  const auto lastTouch = std::chrono::steady_clock::now();

  ASSERT_TRUE(WaitUntil([&] { return Seen(fresh) == 2; })) << Requests() << Log();
  const auto startedOver = server_.RequestTimes("/a").back();
  EXPECT_GE(startedOver - lastTouch, 1900ms) << "the kiosk started over while a visitor was there";
  EXPECT_LT(startedOver - lastTouch, 4s);
  EXPECT_EQ(KioskReports(ReadText(LogPath())),
            std::vector<std::string>{"tollaven: idle for 2 s: showing " + server_.Url("/a") + " again"});

  std::this_thread::sleep_for(3s);
  EXPECT_EQ(Seen(fresh), 2) << "the page nobody touched was shown again\n" << Requests();
  EXPECT_EQ(kiosk_->Wait(0ms), std::nullopt) << Log();
}

}  // namespace
}  // namespace tollaven::harness
