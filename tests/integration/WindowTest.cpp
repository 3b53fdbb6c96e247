// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/Panels.h"
#include "harness/Process.h"
#include "harness/ProcessTree.h"
#include "harness/Screenshot.h"
#include "harness/StalledPort.h"
#include "harness/Text.h"
#include "harness/TlsServer.h"
#include "harness/Waits.h"
#include "harness/Windows.h"
#include "harness/XServer.h"
#include "harness/Xrandr.h"

namespace tollaven::harness {
namespace {

using namespace std::chrono_literals;

constexpr auto kTimeout = kPatience;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

enum class Wm { None, Openbox, Fluxbox, I3 };

std::string WmName(Wm wm) {
  switch (wm) {
    case Wm::None:
      return "NoWindowManager";
    case Wm::Openbox:
      return "Openbox";
    case Wm::Fluxbox:
      return "Fluxbox";
    case Wm::I3:
      return "I3";
  }
  return "?";
}

void StartWindowManager(XServer& x, Wm wm) {
  switch (wm) {
    case Wm::None:
      return;
    case Wm::Openbox:
      return x.StartWindowManager(XServer::WindowManager::Openbox);
    case Wm::Fluxbox:
      return x.StartWindowManager(XServer::WindowManager::Fluxbox);
    case Wm::I3:
      return x.StartWindowManager(XServer::WindowManager::I3);
  }
}

int Field(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) throw std::runtime_error("xwininfo printed no " + label);
  return std::stoi(text.substr(at + label.size()));
}

// The outer geometry including whatever frame a window manager put around
// the window, as `xwininfo -frame` reports it.
WindowGeometry FrameGeometry(const std::string& display, unsigned long id) {
  const RunResult info = Run({"xwininfo", "-frame", "-id", std::to_string(id)}, {{"DISPLAY", display}});
  if (info.status != 0) throw std::runtime_error("xwininfo failed: " + info.err);
  return {id,
          Field(info.out, "Absolute upper-left X:"),
          Field(info.out, "Absolute upper-left Y:"),
          Field(info.out, "Width:"),
          Field(info.out, "Height:"),
          info.out.find("IsViewable") != std::string::npos};
}

std::string Describe(const WindowGeometry& g) {
  return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) + "+" +
         std::to_string(g.y) + (g.viewable ? "" : " (not viewable)");
}

bool Covers(const WindowGeometry& g, int width, int height) {
  return g.viewable && g.x == 0 && g.y == 0 && g.width == width && g.height == height;
}

// The value of `name` in a request target's query string, -1 when absent.
int QueryNumber(const std::string& target, const std::string& name) {
  const std::size_t query = target.find('?');
  if (query == std::string::npos) return -1;
  std::istringstream pairs(target.substr(query + 1));
  std::string pair;
  while (std::getline(pairs, pair, '&')) {
    if (pair.starts_with(name + "=")) return std::stoi(pair.substr(name.size() + 1));
  }
  return -1;
}

class WindowTest : public testing::Test {
 protected:
  // The page calls report('a=1') to have the server see /report?a=1, and
  // `then` once the server has answered; a beacon image reaches the server
  // from web pages and local files alike.
  std::string Page(const std::string& script, const std::string& body = "kiosk page") const {
    return "<!doctype html><html><head><script>function report(q, then) { const i = new Image();"
           " if (then) i.onload = i.onerror = then; i.src = '" +
           server.Url("/report?") + "' + q; }\n" + script + "</script></head><body>" + body + "</body></html>";
  }

  std::unique_ptr<Process> Start(const std::vector<std::string>& arguments, const Environment& extra = {}) const {
    Environment env = folder.Env(x.Display());
    env.insert(env.end(), extra.begin(), extra.end());
    return std::make_unique<Process>(folder.Command(arguments), env, folder.Path() + "/kiosk.log");
  }

  std::string Requests() const {
    std::string text = "requests seen:";
    for (const std::string& target : server.Requests()) text += "\n  " + target;
    return text + "\n";
  }

  std::string Output() const { return ReadText(folder.Path() + "/kiosk.log"); }

  std::string Log() const { return "kiosk output:\n" + Output(); }

  // The kiosk's window once it covers the monitor, else nullopt with the
  // test failed.
  std::optional<WindowGeometry> WindowCovering(int width, int height) const {
    const auto found = FindKioskWindow(x.Display(), kTimeout);
    if (!found) {
      ADD_FAILURE() << "no visible window titled " << harness::kKioskCaption << "\n" << Log();
      return std::nullopt;
    }
    WindowGeometry last = *found;
    if (WaitUntil([&] { return Covers(last = Geometry(x.Display(), found->id), width, height); })) return last;
    ADD_FAILURE() << "window is " << Describe(last) << ", expected " << width << "x" << height << "+0+0";
    return std::nullopt;
  }

  unsigned long FocusedWindow() const {
    const RunResult focus = harness::Run({"xdotool", "getwindowfocus"}, x.Env());
    return focus.status == 0 ? std::stoul(focus.out) : 0;
  }

  // Waits for the kiosk to end; checks its status, the one line that says
  // why (none for status 0), and that the display, which it switched, is
  // back at the mode it had before.
  void ExpectEndsRestored(Process& kiosk, int expectedStatus, const ScreenChangeCounter& changes,
                          const std::string& reason = "") const {
    const auto status = kiosk.Wait(kTimeout);
    ASSERT_TRUE(status) << "the kiosk is still running\n" << Log();
    EXPECT_EQ(*status, expectedStatus) << Log();
    EXPECT_EQ(KioskReports(Output()), reason.empty() ? std::vector<std::string>{} : std::vector<std::string>{reason})
        << Log();
    EXPECT_GT(changes.Count(), 0) << "the kiosk never switched the display";
    const OutputMode mode = CurrentMode(x.Display());
    EXPECT_EQ(mode.width, kScreenWidth);
    EXPECT_EQ(mode.height, kScreenHeight);
  }

  XServer x;
  HttpServer server;
  KioskFolder folder;
};

struct PlacementCase {
  Wm wm;
  std::vector<std::string> resolution;
  int width;
  int height;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << WmName(c.wm) << " " << c.width << "x" << c.height; }

class WindowPlacement : public WindowTest, public testing::WithParamInterface<PlacementCase> {};

TEST_P(WindowPlacement, ShowsTheSitePageOverTheWholeMonitorWithNoFrameAndFocus) {
  const PlacementCase& c = GetParam();
  StartWindowManager(x, c.wm);
  server.Set("/board", {200, Page("")});
  folder.WriteSite("board.txt", server.Url("/board") + "\n");
  std::vector<std::string> arguments{"board"};
  arguments.insert(arguments.end(), c.resolution.begin(), c.resolution.end());
  const auto kiosk = Start(arguments);

  EXPECT_TRUE(server.WaitFor("/board", kTimeout)) << Log();
  const auto window = WindowCovering(c.width, c.height);
  ASSERT_TRUE(window);
  const OutputMode mode = CurrentMode(x.Display());
  EXPECT_EQ(mode.width, c.width);
  EXPECT_EQ(mode.height, c.height);
  // A frame, or a title bar drawn by the window manager, would make the
  // outer geometry bigger than the monitor or move the window off 0,0.
  WindowGeometry frame = FrameGeometry(x.Display(), window->id);
  EXPECT_TRUE(WaitUntil([&] { return Covers(frame = FrameGeometry(x.Display(), window->id), c.width, c.height); }))
      << "outer frame is " << Describe(frame);
  EXPECT_TRUE(WaitUntil([&] { return FocusedWindow() == window->id; })) << "focus is on " << FocusedWindow();
  EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
}

INSTANTIATE_TEST_SUITE_P(Window, WindowPlacement,
                         testing::Values(PlacementCase{Wm::None, {}, kScreenWidth, kScreenHeight},
                                         PlacementCase{Wm::None, {"-resolution", "1024x768"}, 1024, 768},
                                         PlacementCase{Wm::Openbox, {}, kScreenWidth, kScreenHeight},
                                         PlacementCase{Wm::Openbox, {"-resolution", "1024x768"}, 1024, 768},
                                         PlacementCase{Wm::Fluxbox, {"-resolution", "1024x768"}, 1024, 768},
                                         PlacementCase{Wm::I3, {"-resolution", "1024x768"}, 1024, 768}),
                         [](const testing::TestParamInfo<PlacementCase>& p) {
                           return WmName(p.param.wm) + (p.param.resolution.empty() ? "_ModeKept" : "_ModeChanged");
                         });

class MonitorChange : public WindowTest, public testing::WithParamInterface<Wm> {};

TEST_P(MonitorChange, WindowFollowsTheMonitorSize) {
  StartWindowManager(x, GetParam());
  server.Set("/board", {200, Page("")});
  folder.WriteSite("board.txt", server.Url("/board") + "\n");
  const auto kiosk = Start({"board"});
  ASSERT_TRUE(WindowCovering(kScreenWidth, kScreenHeight));

  const std::string output = QueryRandr(x.Display()).output;
  // Smaller, then larger than the mode the window first covered.
  for (const auto& [width, height] : {std::pair{800, 600}, std::pair{1600, 1200}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const std::string mode = std::to_string(width) + "x" + std::to_string(height);
    ASSERT_EQ(harness::Run({"xrandr", "--output", output, "--mode", mode}, x.Env()).status, 0);
    EXPECT_TRUE(WindowCovering(width, height));
  }
  EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
}

INSTANTIATE_TEST_SUITE_P(Window, MonitorChange, testing::Values(Wm::None, Wm::Openbox),
                         [](const testing::TestParamInfo<Wm>& p) { return WmName(p.param); });

// Two outputs side by side (Xorg's dummy driver; Xvnc has one), the second
// made the primary, and the pointer on the first: the mode changes on the
// primary and the window covers it there, with a window manager placing it
// full screen or with none.
class TwoOutputs : public testing::TestWithParam<Wm> {
 protected:
  // "1024x768+1280+0", as xrandr shows the output.
  std::string OutputGeometry(const std::string& output) const {
    const RunResult query = harness::Run({"xrandr", "--query"}, x.Env());
    const std::size_t line = query.out.find("\n" + output + " connected");
    if (line == std::string::npos) return "not connected";
    std::istringstream words(query.out.substr(line + output.size() + 11));
    std::string geometry;
    words >> geometry;
    if (geometry == "primary") words >> geometry;
    return geometry;
  }

  XServer x{XServer::DummyOutputs{}};
  HttpServer server;
  KioskFolder folder;
};

TEST_P(TwoOutputs, TheWindowIsOnThePrimaryWhereverThePointerIs) {
  ASSERT_EQ(harness::Run({"xrandr", "--output", "DUMMY1", "--primary"}, x.Env()).status, 0);
  StartWindowManager(x, GetParam());
  ASSERT_EQ(harness::Run({"xdotool", "mousemove", "100", "100"}, x.Env()).status, 0);
  server.Set("/board", {200, "<html><body>board</body></html>"});
  folder.WriteSite("board.txt", server.Url("/board") + "\n");
  Process kiosk(folder.Command({"board", "-resolution", "1024x768"}), folder.Env(x.Display()),
                folder.Path() + "/kiosk.log");
  ASSERT_TRUE(server.WaitFor("/board", kTimeout)) << ReadText(folder.Path() + "/kiosk.log");
  const auto window = FindKioskWindow(x.Display(), kTimeout);
  ASSERT_TRUE(window);
  WindowGeometry last = *window;
  EXPECT_TRUE(WaitUntil([&] {
    last = Geometry(x.Display(), window->id);
    return last.viewable && last.x == 1280 && last.y == 0 && last.width == 1024 && last.height == 768;
  })) << "window is "
      << Describe(last);
  EXPECT_EQ(OutputGeometry("DUMMY1"), "1024x768+1280+0");
  EXPECT_EQ(OutputGeometry("DUMMY0"), "1280x1024+0+0");
}

INSTANTIATE_TEST_SUITE_P(Window, TwoOutputs, testing::Values(Wm::None, Wm::Openbox),
                         [](const testing::TestParamInfo<Wm>& p) { return WmName(p.param); });

// A desktop's panel or bar keeps rows of the screen for itself; a maximized
// window leaves them showing, a full-screen one covers them.
struct PanelCase {
  std::string name;
  Wm wm;
  bool dock;  // the test's own panel along the top
  // Whether the window manager shows its panel and keeps room for it.
  std::function<bool(const std::string& display)> panelShows;
};

void PrintTo(const PanelCase& c, std::ostream* out) { *out << c.name; }

bool WorkAreaSmallerThanScreen(const std::string& display) {
  const auto area = WorkArea(display);
  return area && area->height < kScreenHeight;
}

class PanelCover : public WindowTest, public testing::WithParamInterface<PanelCase> {
 protected:
  static constexpr Rgb kPageColour{0x00, 0xff, 0x00};

  // The page's colour at the middle of every edge of the monitor and at its
  // centre, where panels and bars sit.
  bool PageFills(int width, int height, std::string& seen) const {
    const std::pair<int, int> points[] = {
        {width / 2, height / 2}, {width / 2, 1}, {width / 2, height - 2}, {1, height / 2}, {width - 2, height / 2}};
    const Screenshot screen(x.Display());
    seen.clear();
    bool all = true;
    for (const auto& [px, py] : points) {
      const Rgb colour = screen.At(px, py);
      seen.append(" ").append(std::to_string(px)).append(",").append(std::to_string(py));
      seen.append("=").append(Describe(colour));
      all = all && colour == kPageColour;
    }
    return all;
  }
};

TEST_P(PanelCover, CoversTheWholeMonitorPanelIncludedAfterEachModeChange) {
  const PanelCase& c = GetParam();
  StartWindowManager(x, c.wm);
  const auto dock = c.dock ? std::make_unique<Dock>(x.Display(), kScreenWidth) : nullptr;
  // Covering a panel proves something only once the panel is there.
  ASSERT_TRUE(WaitUntil([&] { return c.panelShows(x.Display()); })) << "no panel shows";
  server.Set("/board", {200, Page("", "<style>html { background: #00ff00 }</style>kiosk page")});
  folder.WriteSite("board.txt", server.Url("/board") + "\n");
  const auto kiosk = Start({"board", "-resolution", "1024x768"});

  // The kiosk's own switch, then a change from outside.
  const std::string output = QueryRandr(x.Display()).output;
  for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{800, 600}}) {
    const std::string mode = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(mode);
    if (width != 1024) {
      ASSERT_EQ(harness::Run({"xrandr", "--output", output, "--mode", mode}, x.Env()).status, 0);
    }
    const auto window = WindowCovering(width, height);
    ASSERT_TRUE(window);
    std::string seen;
    EXPECT_TRUE(WaitUntil([&] { return PageFills(width, height, seen); })) << "screen shows" << seen;
    WindowGeometry frame = FrameGeometry(x.Display(), window->id);
    EXPECT_TRUE(Covers(frame, width, height)) << "outer frame is " << Describe(frame);
  }
  EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Window, PanelCover,
    testing::Values(PanelCase{"FluxboxToolbar", Wm::Fluxbox, false, WorkAreaSmallerThanScreen},
                    PanelCase{"I3Bar", Wm::I3, false,
                              [](const std::string& display) {
                                return harness::Run({"xdotool", "search", "--onlyvisible", "--class", "i3bar"},
                                                    {{"DISPLAY", display}})
                                           .status == 0;
                              }},
                    PanelCase{"OpenboxWithDock", Wm::Openbox, true,
                              [](const std::string& display) {
                                const auto area = WorkArea(display);
                                return area && area->y == Dock::kHeight;
                              }},
                    // No one keeps room for the dock; the kiosk is stacked above it.
                    PanelCase{"DockWithoutWindowManager", Wm::None, true, [](const std::string&) { return true; }}),
    [](const testing::TestParamInfo<PanelCase>& p) { return p.param.name; });

// The room the page's scroll bars take (the window less the root's client
// area), as a query string.
constexpr const char* kScrollRoom =
    "function room() { const r = document.documentElement;"
    " return 'sb=' + (innerWidth - r.clientWidth) + '&sbh=' + (innerHeight - r.clientHeight); }\n";

// Classic scroll bars take room in the page, which it can measure, and are
// drawn opaque; overlay ones take none and would prove nothing.
const Environment kClassicScrollBars{{"GTK_OVERLAY_SCROLLING", "0"}};

TEST_F(WindowTest, NoDocumentShowsScrollBarsEvenWhileItLoads) {
  const std::string tall = "<div style='width:4000px;height:4000px'>tall and wide</div>";
  const auto script = [](const std::string& document, const std::string& next) {
    const std::string moveOn = next.empty() ? "" : "location.href = '" + next + "';";
    return std::string(kScrollRoom) + "document.addEventListener('DOMContentLoaded', () => report('doc=" + document +
           "&phase=parsed&' + room()));\n"
           "addEventListener('load', () => setTimeout(() => report('doc=" +
           document + "&phase=loaded&' + room(), () => { " + moveOn + " }), 300));";
  };
  server.Set("/tall1", {200, Page(script("1", "/tall2"), tall)});
  server.Set("/tall2", {200, Page(script("2", ""), tall)});
  folder.WriteSite("tall.txt", server.Url("/tall1") + "\n");
  const auto kiosk = Start({"tall"}, kClassicScrollBars);

  for (const std::string document : {"1", "2"}) {
    for (const std::string phase : {"parsed", "loaded"}) {
      SCOPED_TRACE("document " + document + ", " + phase);
      const auto report = server.WaitFor("/report?doc=" + document + "&phase=" + phase, kTimeout);
      ASSERT_TRUE(report) << Requests() << Log();
      EXPECT_EQ(QueryNumber(*report, "sb"), 0) << *report;
      EXPECT_EQ(QueryNumber(*report, "sbh"), 0) << *report;
    }
  }
  EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
}

constexpr Rgb kContent{0, 192, 0};  // #00c000, the pages' content
constexpr Rgb kFrameContent{192, 0, 192};

// Polls screenshots until every point shows its colour; on failure says what
// the points showed last.
void ExpectScreenShows(const std::string& display, const std::vector<std::pair<std::pair<int, int>, Rgb>>& points) {
  std::string last;
  const bool shown = WaitUntil(
      [&] {
        const Screenshot screen(display);
        last.clear();
        bool all = true;
        for (const auto& [point, colour] : points) {
          const Rgb seen = screen.At(point.first, point.second);
          all = all && seen == colour;
          last += " (" + std::to_string(point.first) + "," + std::to_string(point.second) + ")=" + Describe(seen) +
                  " want " + Describe(colour);
        }
        return all;
      },
      10s);
  EXPECT_TRUE(shown) << "the screen showed" << last;
}

// Once its content is in place, the page checks that a script can scroll it,
// then reports when that has been drawn.
constexpr const char* kCheckAndReport =
    "function check() { scrollTo(0, 300); const y = scrollY; scrollTo(0, 0);"
    " requestAnimationFrame(() => requestAnimationFrame(() => report('drawn=1&scrolled=' + y + '&' + room()))); }\n";

struct ShortBodyCase {
  std::string name;
  std::string style;
  std::string body;
  std::string onLoad = "check();";
};

void PrintTo(const ShortBodyCase& c, std::ostream* out) { *out << c.name; }

class ShortBody : public WindowTest, public testing::WithParamInterface<ShortBodyCase> {};

// The page draws as it would with scroll bars: content outside a 200 px body
// shows, nothing is cut off at the body's edge, and scripts still scroll.
TEST_P(ShortBody, ContentBelowTheBodyShowsWithNoScrollBars) {
  const ShortBodyCase& c = GetParam();
  server.Set("/short", {200, Page(std::string(kScrollRoom) + kCheckAndReport +
                                      "addEventListener('load', () => setTimeout(() => { " + c.onLoad + " }, 100));",
                                  "<style>" + c.style + "</style>" + c.body)});
  folder.WriteSite("short.txt", server.Url("/short") + "\n");
  const auto kiosk = Start({"short"}, kClassicScrollBars);

  const auto report = server.WaitFor("/report?drawn=1", kTimeout);
  ASSERT_TRUE(report) << Requests() << Log();
  EXPECT_EQ(QueryNumber(*report, "scrolled"), 300) << *report;
  EXPECT_EQ(QueryNumber(*report, "sb"), 0) << *report;
  EXPECT_EQ(QueryNumber(*report, "sbh"), 0) << *report;
  // Below the body, and where the vertical and horizontal scroll bars would be.
  ExpectScreenShows(
      x.Display(), {{{100, 600}, kContent}, {{kScreenWidth - 3, 500}, kContent}, {{600, kScreenHeight - 3}, kContent}});
  EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
}

const char* const kShortBodyStyle = "html { background: #fff } body { margin: 0; height: 200px; background: #fff }";
const char* const kTallBlock = "<div style='width:3000px; height:3000px; background:#00c000'></div>";

INSTANTIATE_TEST_SUITE_P(
    Window, ShortBody,
    testing::Values(
        ShortBodyCase{"BlockPositionedOutsideTheBody", kShortBodyStyle,
                      "<div style='position:absolute; top:0; left:0; width:3000px; height:3000px;"
                      " background:#00c000'></div>"},
        ShortBodyCase{"FloatTallerThanTheBody", kShortBodyStyle,
                      "<div style='float:left; width:3000px; height:3000px; background:#00c000'></div>"},
        // The body's own overflow rule goes to the viewport, as without the kiosk.
        ShortBodyCase{"BodyHidingItsOverflow", std::string(kShortBodyStyle) + " body { overflow: hidden }", kTallBlock},
        // A page that writes a new document over itself once loaded.
        ShortBodyCase{"DocumentRewrittenAfterLoading", kShortBodyStyle, "first document",
                      "document.open(); document.write(\"<!doctype html><body style='margin:0'>" +
                          std::string(kTallBlock) + "</body>\"); document.close(); setTimeout(check, 100);"}),
    [](const testing::TestParamInfo<ShortBodyCase>& p) { return p.param.name; });

// Only the page's own scroll bars go: a frame whose document does not fit
// keeps its scroll bar.
TEST_F(WindowTest, FramesKeepTheirOwnScrollBarsWhileThePageShowsNone) {
  server.Set("/inner", {200,
                        "<!doctype html><body style='margin:0'><div style='width:2000px; height:2000px;"
                        " background:#c000c0'></div></body>"});
  server.Set(
      "/framed",
      {200, Page(std::string(kScrollRoom) + "addEventListener('load', () => setTimeout(() => {"
                                            " const f = document.querySelector('iframe').contentWindow;"
                                            " const frameRoom = f.innerWidth - f.document.documentElement.clientWidth;"
                                            " report('drawn=1&fsb=' + frameRoom + '&' + room()); }, 300));",
                 "<style>html, body { margin: 0 }</style><iframe src='/inner' style='position:absolute;"
                 " top:0; left:0; width:400px; height:300px; border:0'></iframe>" +
                     std::string(kTallBlock))});
  folder.WriteSite("framed.txt", server.Url("/framed") + "\n");
  const auto kiosk = Start({"framed"}, kClassicScrollBars);

  const auto report = server.WaitFor("/report?drawn=1", kTimeout);
  ASSERT_TRUE(report) << Requests() << Log();
  EXPECT_EQ(QueryNumber(*report, "sb"), 0) << *report;
  EXPECT_GT(QueryNumber(*report, "fsb"), 0) << *report;
  ExpectScreenShows(x.Display(), {{{100, 100}, kFrameContent}, {{kScreenWidth - 3, 500}, kContent}});
  EXPECT_NE(Screenshot(x.Display()).At(397, 100), kFrameContent) << "the frame's scroll bar is not drawn";
  EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
}

// Legacy applications lay themselves out by the screen's size: after the
// switch the page sees the mode in force, and so does the next page.
TEST_F(WindowTest, PagesSeeTheModeInForce) {
  const std::string reportScreen =
      "addEventListener('load', () => report('page=PAGE&w=' + screen.width + '&h=' + screen.height +"
      " '&dw=' + (matchMedia('(device-width: 1024px)').matches ? 1 : 0) +"
      " '&dh=' + (matchMedia('(device-height: 768px)').matches ? 1 : 0), NEXT));";
  const auto page = [&](const std::string& name, const std::string& next) {
    std::string script = reportScreen;
    script.replace(script.find("PAGE"), 4, name);
    script.replace(script.find("NEXT"), 4, next.empty() ? "null" : "() => { location.href = '" + next + "'; }");
    return Page(script);
  };
  // The second page is another site (localhost), which the engine may give a page process of its own.
  server.Set("/first", {200, page("1", "http://localhost:" + std::to_string(server.Port()) + "/second")});
  server.Set("/second", {200, page("2", "")});
  folder.WriteSite("legacy.txt", server.Url("/first") + "\n");
  const auto kiosk = Start({"legacy", "-resolution", "1024x768"});

  for (const std::string name : {"1", "2"}) {
    SCOPED_TRACE("page " + name);
    const auto report = server.WaitFor("/report?page=" + name, kTimeout);
    ASSERT_TRUE(report) << Requests() << Log();
    EXPECT_EQ(QueryNumber(*report, "w"), 1024) << *report;
    EXPECT_EQ(QueryNumber(*report, "h"), 768) << *report;
    EXPECT_EQ(QueryNumber(*report, "dw"), 1) << *report;
    EXPECT_EQ(QueryNumber(*report, "dh"), 1) << *report;
  }
  EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
}

// A site file whose address cannot be shown. {http}, {refused}, {tls} and
// {folder} stand for the test server's origin, a port nothing listens on, an
// HTTPS server with a self-signed certificate, and the program folder.
struct FailureCase {
  std::string name;
  std::string address;  // line 1 of the site file
  std::string cause;
  std::string failed = "";  // the address named as failed, when not `address` itself
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class LoadFailure : public WindowTest, public testing::WithParamInterface<FailureCase> {
 protected:
  std::string Expand(const std::string& text) const {
    const std::string withServers = ReplaceAll(ReplaceAll(text, "{http}", server.Url("")), "{tls}", tls.Url(""));
    return ReplaceAll(ReplaceAll(withServers, "{refused}", std::to_string(closed.Port())), "{folder}", folder.Path());
  }

  ClosedPort closed;
  TlsServer tls;
};

TEST_P(LoadFailure, EndsWithStatus2AndTheModeRestoredSayingWhy) {
  const FailureCase& c = GetParam();
  server.Set("/broken", {500, "<html><body>broken</body></html>"});
  server.Set("/dead-link", {200, Page("addEventListener('load', () => { location.href = '/missing'; });")});
  server.Set("/loop", {302, "", "text/html", 0ms, {"Location: /loop"}});
  folder.WriteSite("site.txt", Expand(c.address) + "\n");
  const ScreenChangeCounter changes(x.Display());
  const auto kiosk = Start({"site", "-resolution", "800x600"});
  const std::string failed = Expand(c.failed.empty() ? c.address : c.failed);
  ExpectEndsRestored(*kiosk, 2, changes, "tollaven: cannot load " + failed + ": " + c.cause);
}

INSTANTIATE_TEST_SUITE_P(
    Window, LoadFailure,
    testing::Values(FailureCase{"ConnectionRefused", "http://127.0.0.1:{refused}/", "connection refused"},
                    FailureCase{"ConnectionRefusedWithoutScheme", "127.0.0.1:{refused}/board", "connection refused",
                                "http://127.0.0.1:{refused}/board"},
                    FailureCase{"UnknownHost", "http://nonexistent.invalid/", "unknown host"},
                    FailureCase{"NotFound", "{http}/missing", "HTTP status 404"},
                    FailureCase{"ServerError", "{http}/broken", "HTTP status 500"},
                    FailureCase{"LaterPageNotFound", "{http}/dead-link", "HTTP status 404", "{http}/missing"},
                    FailureCase{"RedirectLoop", "{http}/loop", "more than 20 redirects (a redirect loop)"},
                    FailureCase{"UntrustedCertificate", "{tls}/",
                                "TLS certificate not accepted: unknown issuer, wrong host"},
                    FailureCase{"InvalidHost", "http://[::zz]/", "not an address the browser can show"},
                    FailureCase{"UnknownScheme", "foo://bar", "not an address the browser can show"},
                    FailureCase{"MailAddress", "mailto:desk@example.org", "not an address the browser can show"},
                    FailureCase{"MissingLocalFile", "{folder}/pages/none.html", "no such file"},
                    // Saved by a Windows editor as "ANSI": named in valid UTF-8.
                    FailureCase{"MissingLocalFileInWindows1252", "{folder}/Tafel \xC4/none.html", "no such file",
                                "{folder}/Tafel \u00C4/none.html"},
                    FailureCase{"BlankAddress", "   ", "blank address", "\"   \""},
                    // Named as an operator wrote it, and searches for it.
                    FailureCase{"UnicodeHostName", "http://b\u00FCcher.invalid/", "unknown host"},
                    FailureCase{"QuotedAddress", "\"http://127.0.0.1:{refused}/\"", "connection refused",
                                "http://127.0.0.1:{refused}/"},
                    FailureCase{"RelativePath", "index.html", "unknown host; a local file needs an absolute path",
                                "http://index.html/"},
                    FailureCase{"DotRelativePath", "./board/index.html",
                                "unknown host; a local file needs an absolute path", "http://./board/index.html"},
                    FailureCase{"QuotedWindowsPath", "\"C:\\kiosk\\index.html\"",
                                "not an address the browser can show; a local file needs an absolute path here, not "
                                "a Windows one",
                                "c:\\kiosk\\index.html"}),
    [](const testing::TestParamInfo<FailureCase>& p) { return p.param.name; });

struct RedirectCase {
  std::string name;
  // The first page's script.
  std::function<std::string(const StalledPort&)> script;
  // A request that shows the kiosk got to the page it ends up on.
  std::string reached = "/report?final=1";
};

void PrintTo(const RedirectCase& c, std::ostream* out) { *out << c.name; }

class CancelledLoad : public WindowTest, public testing::WithParamInterface<RedirectCase> {
 protected:
  StalledPort stalled;
};

TEST_P(CancelledLoad, KeepsRunning) {
  server.Set("/first", {200, Page(GetParam().script(stalled))});
  server.Set("/archive", {200, "PK", "application/zip"});
  server.Set("/second", {200, Page("location.href = '/final';")});
  server.Set("/final", {200, Page("addEventListener('load', () => report('final=1'));")});
  folder.WriteSite("hops.txt", server.Url("/first") + "\n");
  const auto kiosk = Start({"hops"});

  EXPECT_TRUE(server.WaitFor(GetParam().reached, kTimeout)) << Requests() << Log();
  EXPECT_TRUE(WindowCovering(kScreenWidth, kScreenHeight));
  EXPECT_FALSE(kiosk->Wait(3s)) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Window, CancelledLoad,
    testing::Values(
        // Each page moves on while it is still being parsed.
        RedirectCase{"TwoHops", [](const StalledPort&) { return std::string("location.href = '/second';"); }},
        // The first move never gets an answer and the second one cancels it.
        RedirectCase{"PendingLoadOvertaken",
                     [](const StalledPort& p) {
                       return "location.href = 'http://127.0.0.1:" + std::to_string(p.Port()) +
                              "/never'; setTimeout(() => { location.href = '/final'; }, 500);";
                     }},
        // A document the browser cannot show stops its own load; the first
        // page stays.
        RedirectCase{"UndisplayableDocument",
                     [](const StalledPort&) { return std::string("location.href = '/archive';"); }, "/archive"}),
    [](const testing::TestParamInfo<RedirectCase>& p) { return p.param.name; });

enum class Ending {
  PageCloses,
  PageClosesAfterMovingOn,
  Term,
  Int,
  Hup,
  WindowManagerClose,
  PageProcessKilled,
  PageProcessCrash
};

struct EndingCase {
  std::string name;
  Ending ending;
  Wm wm;
  int status;
  std::string reason = "";  // the line on standard error
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class WayOut : public WindowTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(WayOut, EndsWithItsStatusAndTheModeRestored) {
  const EndingCase& c = GetParam();
  if (c.wm == Wm::Openbox) x.StartWindowManager();
  const bool pageCloses = c.ending == Ending::PageCloses || c.ending == Ending::PageClosesAfterMovingOn;
  // The page closes itself once the server has seen it loaded.
  const std::string closeWhenReported = pageCloses ? ", () => window.close()" : "";
  server.Set("/closing", {200, Page("addEventListener('load', () => report('loaded=1'" + closeWhenReported + "));")});
  // Browsers may refuse window.close() to a page no script opened once
  // there is history to go back to; the kiosk's page must still close.
  server.Set("/start", {200, Page("addEventListener('load', () => { location.href = '/closing'; });")});
  const std::string start = c.ending == Ending::PageClosesAfterMovingOn ? "/start" : "/closing";
  folder.WriteSite("site.txt", server.Url(start) + "\n");
  const ScreenChangeCounter changes(x.Display());
  const auto kiosk = Start({"site", "-resolution", "800x600"});

  ASSERT_TRUE(server.WaitFor("/report?loaded=1", kTimeout)) << Log();
  switch (c.ending) {
    case Ending::PageCloses:
    case Ending::PageClosesAfterMovingOn:
      break;
    case Ending::Term:
      kiosk->Signal(SIGTERM);
      break;
    case Ending::Int:
      kiosk->Signal(SIGINT);
      break;
    case Ending::Hup:
      kiosk->Signal(SIGHUP);
      break;
    case Ending::WindowManagerClose: {
      const auto window = WindowCovering(800, 600);
      ASSERT_TRUE(window);
      // Openbox binds Alt+F4 to a close request to the focused window.
      ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() == window->id; })) << "focus is on " << FocusedWindow();
      ASSERT_EQ(harness::Run({"xdotool", "key", "alt+F4"}, x.Env()).status, 0);
      break;
    }
    case Ending::PageProcessKilled:
      ASSERT_EQ(KillPageProcesses(kiosk->Pid(), SIGKILL), 1) << "no page process to kill";
      break;
    case Ending::PageProcessCrash:
      ASSERT_EQ(KillPageProcesses(kiosk->Pid(), SIGSEGV), 1) << "no page process to crash";
      break;
  }
  ExpectEndsRestored(*kiosk, c.status, changes, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Window, WayOut,
    testing::Values(
        EndingCase{"PageCloses", Ending::PageCloses, Wm::None, 0},
        EndingCase{"PageClosesAfterMovingOn", Ending::PageClosesAfterMovingOn, Wm::None, 0},
        EndingCase{"SIGTERM", Ending::Term, Wm::None, 128 + SIGTERM, "tollaven: stopped by SIGTERM"},
        EndingCase{"SIGINT", Ending::Int, Wm::None, 128 + SIGINT, "tollaven: stopped by SIGINT"},
        EndingCase{"SIGHUP", Ending::Hup, Wm::None, 128 + SIGHUP, "tollaven: stopped by SIGHUP"},
        EndingCase{"SIGTERMUnderOpenbox", Ending::Term, Wm::Openbox, 128 + SIGTERM, "tollaven: stopped by SIGTERM"},
        EndingCase{"WindowManagerClose", Ending::WindowManagerClose, Wm::Openbox, 0},
        EndingCase{"PageProcessKilled", Ending::PageProcessKilled, Wm::None, 3,
                   "tollaven: the page process was killed (SIGKILL)"},
        EndingCase{"PageProcessCrash", Ending::PageProcessCrash, Wm::None, 3,
                   "tollaven: the page process crashed (SIGSEGV)"}),
    [](const testing::TestParamInfo<EndingCase>& p) { return p.param.name; });

// A server that takes the connection and never answers: the page's own
// document, or a frame's.
struct SilentCase {
  std::string name;
  bool inFrame;
};

void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.name; }

class SilentServer : public WindowTest, public testing::WithParamInterface<SilentCase> {
 protected:
  std::string Never() const { return "http://127.0.0.1:" + std::to_string(stalled.Port()) + "/never"; }

  StalledPort stalled;
};

// These two wait the whole bound, 30 s.
TEST_P(SilentServer, EndsWithStatus2OnceTheBoundHasPassed) {
  server.Set("/framed", {200, Page("", "<iframe src='" + Never() + "'></iframe>")});
  folder.WriteSite("silent.txt", (GetParam().inFrame ? server.Url("/framed") : Never()) + "\n");
  const ScreenChangeCounter changes(x.Display());
  const auto started = std::chrono::steady_clock::now();
  const auto kiosk = Start({"silent", "-resolution", "800x600"});

  EXPECT_FALSE(kiosk->Wait(27s)) << "ended before the bound\n" << Log();
  ExpectEndsRestored(*kiosk, 2, changes, "tollaven: cannot load " + Never() + ": no response within 30 s");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 45s);
}

INSTANTIATE_TEST_SUITE_P(Window, SilentServer, testing::Values(SilentCase{"Page", false}, SilentCase{"Frame", true}),
                         [](const testing::TestParamInfo<SilentCase>& p) { return p.param.name; });

TEST_F(WindowTest, EscapeEndsTheKioskWhileItWaitsForAnAnswer) {
  const StalledPort stalled;
  folder.WriteSite("silent.txt", "http://127.0.0.1:" + std::to_string(stalled.Port()) + "/never\n");
  const ScreenChangeCounter changes(x.Display());
  const auto kiosk = Start({"silent", "-resolution", "800x600"});
  const auto window = WindowCovering(800, 600);
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() == window->id; })) << "focus is on " << FocusedWindow();
  ASSERT_EQ(harness::Run({"xdotool", "key", "Escape"}, x.Env()).status, 0);
  ExpectEndsRestored(*kiosk, 0, changes);
}

// A proxy that is down is what cannot be reached, not the server behind it.
TEST_F(WindowTest, AProxyThatIsDownIsNamed) {
  const ClosedPort proxy;
  const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port());
  const std::string site = "http://kiosk.test:" + std::to_string(server.Port()) + "/";
  folder.WriteSite("site.txt", site + "\n");
  const ScreenChangeCounter changes(x.Display());
  const auto kiosk = Start({"site", "-resolution", "800x600"}, {{"http_proxy", proxyUrl}, {"no_proxy", ""}});
  ExpectEndsRestored(*kiosk, 2, changes,
                     "tollaven: cannot load " + site + ": the proxy " + proxyUrl + " cannot be reached: connection refused");
}

// The engine fails every load in progress when its network process ends: a
// frame still waiting for its server is not that server's fault.
TEST_F(WindowTest, AFrameLoadCutByTheEnginesNetworkProcessEndingSaysSo) {
  server.Set("/framed", {200, Page("", "<iframe src='/report-in-a-minute'></iframe>")});
  server.Set("/report-in-a-minute", {200, "<html><body>report</body></html>", "text/html", 60s});
  folder.WriteSite("site.txt", server.Url("/framed") + "\n");
  const ScreenChangeCounter changes(x.Display());
  const auto kiosk = Start({"site", "-resolution", "800x600"});
  // The frame's request has reached the server: its load is the network process's.
  ASSERT_TRUE(server.WaitFor("/report-in-a-minute", kTimeout)) << Log();
  const auto network = Descendant(kiosk->Pid(), "WebKitNetworkProcess");
  ASSERT_TRUE(network) << "no network process";
  ::kill(*network, SIGKILL);
  ExpectEndsRestored(*kiosk, 2, changes,
                     "tollaven: cannot load " + server.Url("/report-in-a-minute") +
                         ": the browser's network process was killed (SIGKILL)");
}

TEST_F(WindowTest, ATricklingPageLoadsOnceItsResponseHasCome) {
  HttpServer::Response trickle{200, "<!doctype html><html><head><script>function report(q) { new Image().src = '" +
                                        server.Url("/report?") + "' + q; }</script></head><body><!--" +
                                        std::string(600, '.') + "-->"};
  trickle.delay = 1s;
  for (int part = 0; part < 8; ++part) trickle.later.push_back("<p>row " + std::to_string(100 + part) + "</p>\n");
  trickle.later.push_back("<script>report('whole=' + document.querySelectorAll('p').length);</script></body></html>");
  trickle.every = 400ms;
  server.Set("/report-page", trickle);
  folder.WriteSite("slow.txt", server.Url("/report-page") + "\n");
  const auto kiosk = Start({"slow"}, {{"TOLLAVEN_RESPONSE_TIMEOUT", "2"}});
  EXPECT_TRUE(server.WaitFor("/report?whole=8", kTimeout)) << Requests() << Log();
  EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
}

TEST_F(WindowTest, ASlowPageThatAnswersWithinTheBoundLoads) {
  server.Set("/slow", {200, Page("addEventListener('load', () => report('slow=1'));"), "text/html", 12s});
  folder.WriteSite("slow.txt", server.Url("/slow") + "\n");
  const auto kiosk = Start({"slow"});
  EXPECT_TRUE(server.WaitFor("/report?slow=1", 30s)) << Requests() << Log();
  EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
}

TEST_F(WindowTest, EmptyFirstLineShowsTheSiteFileAndKeepsRunning) {
  // The text file asks for nothing on the network, so what shows is the
  // window, sized by the file's resolution line, and no failure.
  folder.WriteSite("blank.txt", "\n1024x768\n");
  const auto kiosk = Start({"blank"});
  EXPECT_TRUE(WindowCovering(1024, 768));
  EXPECT_FALSE(kiosk->Wait(3s)) << Log();
}

// A page that declares no encoding, as it was saved: its text and the
// encoding it was read as, as the page reports them.
struct EncodingCase {
  std::string name;
  std::string bytes;  // "TAFEL Ä OK" as an editor saved it
  bool onDisk;
  std::string characterSet;
};

void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.name; }

class UndeclaredEncoding : public WindowTest, public testing::WithParamInterface<EncodingCase> {};

TEST_P(UndeclaredEncoding, PagesShowTheirTextAsSaved) {
  const EncodingCase& c = GetParam();
  const std::string page =
      "<html><body><p id=t>" + c.bytes + "</p><script>new Image().src = '" + server.Url("/report?cs=") +
      "' + document.characterSet + '&t=' + encodeURIComponent(document.getElementById('t').textContent);"
      "</script></body></html>";
  std::string address = server.Url("/page");
  if (c.onDisk) {
    address = folder.WriteFile("pages/page.html", page);
  } else {
    server.Set("/page", {200, page, "text/html"});
  }
  folder.WriteSite("page.txt", address + "\n");
  const auto kiosk = Start({"page"});
  const auto report = server.WaitFor("/report?", kTimeout);
  ASSERT_TRUE(report) << Log();
  EXPECT_EQ(*report, "/report?cs=" + c.characterSet + "&t=TAFEL%20%C3%84%20OK");
  EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
}

INSTANTIATE_TEST_SUITE_P(Window, UndeclaredEncoding,
                         testing::Values(EncodingCase{"Utf8OnDisk", "TAFEL \xc3\x84 OK", true, "UTF-8"},
                                         EncodingCase{"Windows1252OnDisk", "TAFEL \xc4 OK", true, "windows-1252"},
                                         EncodingCase{"Utf8FromAServer", "TAFEL \xc3\x84 OK", false, "UTF-8"},
                                         EncodingCase{"Windows1252FromAServer", "TAFEL \xc4 OK", false,
                                                      "windows-1252"}),
                         [](const testing::TestParamInfo<EncodingCase>& p) { return p.param.name; });

class LocalPage : public WindowTest, public testing::WithParamInterface<std::string> {};

TEST_P(LocalPage, AbsolutePathShowsThatFile) {
  const std::string path =
      folder.WriteFile(GetParam(), Page("addEventListener('load', () => report('local=1'));", "local page"));
  folder.WriteSite("local.txt", path + "\n");
  const auto kiosk = Start({"local"});
  EXPECT_TRUE(server.WaitFor("/report?local=1", kTimeout)) << Log();
  EXPECT_TRUE(WindowCovering(kScreenWidth, kScreenHeight));
  EXPECT_FALSE(kiosk->Wait(2s)) << Log();
}

INSTANTIATE_TEST_SUITE_P(Window, LocalPage,
                         testing::Values("pages/local.html", "pages/with blank and \xc3\xa9 #1.html"),
                         [](const testing::TestParamInfo<std::string>& p) {
                           return p.index == 0 ? std::string("PlainName") : std::string("BlankAccentAndHash");
                         });

}  // namespace
}  // namespace tollaven::harness
