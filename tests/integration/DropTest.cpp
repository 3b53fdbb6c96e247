// SPDX-License-Identifier: MIT
// Nothing dragged in from another program reaches the page: a file or an
// address dropped on the kiosk neither opens in the view nor reaches the
// page's drop zone, and each drop is said on standard error; the page's own
// drag and drop goes on working. On X11 (Xvnc, the pointer moved by
// xdotool) and on KWin (its fake input), with a drag source of another
// program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness/Compositor.h"
#include "harness/HttpServer.h"
#include "harness/KdeOutputs.h"
#include "harness/KioskFolder.h"
#include "harness/KwinWindows.h"
#include "harness/Process.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "harness/Windows.h"
#include "harness/XServer.h"

namespace tollaven::harness {
namespace {

using namespace std::chrono_literals;

struct Point {
  int x;
  int y;
};

// Where the page below has its parts, on a 1280x1024 screen.
constexpr Point kOnTheDropZone{320, 900};   // takes drops (and says so)
constexpr Point kOnThePlainPage{960, 900};  // where the engine would open a dropped address
constexpr Point kFirstItem{640, 430};       // the sortable list's A
constexpr Point kLastItem{640, 550};        // and its C

// A page with a drop zone on its left half, the plain page on its right, and
// a list sorted by dragging its items (A, B, C) onto one another. It reports
// every drag event that did not start in it, and the list's order after a
// drop on an item.
constexpr const char* kPage = R"(<!doctype html>
<html><body style="margin:0; height:100vh; background:#00c000">
<div id="zone" style="position:absolute; left:0; top:0; width:640px; height:100%; background:#c0c000"></div>
<ol id="list" style="position:absolute; left:490px; top:400px; width:300px; margin:0; padding:0; list-style:none">
<li id="A" draggable="true" style="height:60px; background:#f0c0c0">A</li>
<li id="B" draggable="true" style="height:60px; background:#c0f0c0">B</li>
<li id="C" draggable="true" style="height:60px; background:#c0c0f0">C</li>
</ol>
<script>
function report(q) { fetch('/report?' + q).catch(() => {}); }
let dragged = null;
for (const type of ['dragenter', 'drop']) {
  document.addEventListener(type, e => { if (!dragged) report('outside-' + type); }, true);
}
const zone = document.getElementById('zone');
zone.addEventListener('dragover', e => e.preventDefault());
zone.addEventListener('drop', e => { e.preventDefault(); report('zone-drop'); });
for (const item of document.querySelectorAll('li')) {
  item.addEventListener('dragstart', e => { dragged = item; e.dataTransfer.setData('text/plain', item.id); });
  item.addEventListener('dragover', e => e.preventDefault());
  item.addEventListener('drop', e => {
    e.preventDefault();
    if (dragged && dragged !== item) item.after(dragged);
    report('order=' + [...document.querySelectorAll('li')].map(li => li.id).join(''));
  });
  item.addEventListener('dragend', () => { dragged = null; });
}
addEventListener('load', () => report('loaded'));
</script>
</body></html>)";

// The kiosk on its page and another program's drag source, on one display;
// the pointer is the fixture's.
class Drops : public testing::Test {
 protected:
  Drops() {
    server_.Set("/page", {200, kPage});
    server_.Set("/elsewhere", {200, "<!doctype html><p>Opened by a drop"});
    server_.Set("/report", {204, "", "text/plain"});
    // A local page that says so when it is shown.
    droppedFile_ = "file://" + folder_.WriteFile("dropped.html", "<!doctype html><img src='" +
                                                                     server_.Url("/report?dropped-file-shown") + "'>");
    folder_.WriteSite("drops.txt", server_.Url("/page") + "\n");
  }

  virtual Environment DisplayEnv() const = 0;
  virtual Environment KioskEnv() const = 0;
  // The middle of the drag source's window, once it is shown.
  virtual Point SourceMiddle() const = 0;
  virtual void MoveTo(Point at) = 0;
  virtual void Left(bool pressed) = 0;

  void StartKiosk() {
    kiosk_.emplace(folder_.Command({"drops"}), KioskEnv(), LogPath());
    ASSERT_TRUE(server_.WaitFor("/report?loaded", kPatience)) << Requests() << Log();
  }

  // Drags with the left button from `from` to `to` in small steps, as a hand
  // would, so that the toolkit sees a drag begin.
  void Drag(Point from, Point to) {
    MoveTo(from);
    std::this_thread::sleep_for(100ms);
    Left(true);
    constexpr int kSteps = 12;
    for (int step = 1; step <= kSteps; ++step) {
      std::this_thread::sleep_for(30ms);
      MoveTo({from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps});
    }
    std::this_thread::sleep_for(200ms);
    Left(false);
  }

  // Another program's window, shown over the kiosk, drags `address` to
  // `target`; waits for the drag to end. A new one for each drag: KWin
  // raises the window a drop went to.
  void DropFromAnotherProgram(const std::string& address, Point target) {
    const std::string output = folder_.Path() + "/source.log";
    Process source({TOLLAVEN_DRAG_SOURCE, address}, DisplayEnv(), output);
    ASSERT_TRUE(WaitUntil([&] { return ReadText(output).find("mapped") != std::string::npos; }, 10s));
    Drag(SourceMiddle(), target);
    ASSERT_TRUE(WaitUntil([&] { return ReadText(output).find("drag ended") != std::string::npos; }, 10s))
        << "the drag of " << address << " to " << target.x << "," << target.y << " did not end\n"
        << ReadText(output) << Windows() << Log();
  }

  virtual std::string Windows() const { return {}; }

  std::vector<std::string> RefusedDrops() const {
    std::vector<std::string> lines = KioskReports(ReadText(LogPath()));
    std::erase_if(lines, [](const std::string& line) { return !line.starts_with("tollaven: refused a drop"); });
    return lines;
  }

  // What the drops must not have done, and what must still work: four drops
  // (a file and an address, each on the drop zone and on the plain page) are
  // each refused with one line, and the list still sorts by dragging.
  void ExpectDropsRefusedAndThePagesOwnDragWorking() {
    for (const std::string& address : {droppedFile_, server_.Url("/elsewhere")}) {
      for (const Point target : {kOnTheDropZone, kOnThePlainPage}) DropFromAnotherProgram(address, target);
    }
    Drag(kFirstItem, kLastItem);
    // The page's own drop, after the others: once it is seen, so would be theirs.
    EXPECT_TRUE(server_.WaitFor("/report?order=BCA", 10s)) << Requests() << Log();
    for (const std::string& target : server_.Requests()) {
      EXPECT_FALSE(target.starts_with("/report?outside") || target.starts_with("/report?zone") ||
                   target.starts_with("/report?dropped") || target.starts_with("/elsewhere"))
          << "a drop from another program reached the page: " << target << "\n"
          << Requests();
    }
    const std::string line = "tollaven: refused a drop from another window on " + server_.Url("/page");
    EXPECT_EQ(RefusedDrops(), std::vector<std::string>(4, line)) << Log();
    EXPECT_FALSE(kiosk_->Wait(0ms).has_value()) << Log();
  }

  std::string LogPath() const { return folder_.Path() + "/kiosk.log"; }
  std::string Log() const { return "kiosk output:\n" + ReadText(LogPath()); }
  std::string Requests() const { return RequestsSeen(server_); }

  HttpServer server_;
  KioskFolder folder_;
  std::string droppedFile_;
  std::optional<Process> kiosk_;
};

// A bare X server: the drag source maps over the kiosk at the top left.
class DropsOnX11 : public Drops {
 protected:
  // The kiosk ends before its display does.
  ~DropsOnX11() override { kiosk_.reset(); }

  Environment DisplayEnv() const override { return x_.Env(); }
  Environment KioskEnv() const override { return folder_.Env(x_.Display()); }
  Point SourceMiddle() const override { return {100, 100}; }
  void MoveTo(Point at) override {
    ASSERT_EQ(harness::Run({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y)}, x_.Env()).status, 0);
  }
  void Left(bool pressed) override {
    ASSERT_EQ(harness::Run({"xdotool", pressed ? "mousedown" : "mouseup", "1"}, x_.Env()).status, 0);
  }

  XServer x_;
};

TEST_F(DropsOnX11, FromAnotherProgramAreRefusedAndSaidWhileThePagesOwnDragWorks) {
  StartKiosk();
  ExpectDropsRefusedAndThePagesOwnDragWorking();
}

// KWin places the drag source where it likes; it is found by its title.
class DropsOnKwin : public Drops {
 protected:
  ~DropsOnKwin() override { kiosk_.reset(); }

  Environment DisplayEnv() const override { return kwin_.Env(); }
  Environment KioskEnv() const override { return folder_.WaylandEnv(kwin_.Env()); }
  Point SourceMiddle() const override {
    std::optional<KwinWindow> source;
    WaitUntil([&] {
      for (const KwinWindow& window : KwinWindows(kwin_.Socket())) {
        if (window.title == "drag source" && window.width > 0) source = window;
      }
      return source.has_value();
    });
    if (!source) throw std::runtime_error("KWin shows no drag source");
    return {source->x + source->width / 2, source->y + source->height / 2};
  }
  std::string Windows() const override {
    std::string text;
    for (const KwinWindow& w : KwinWindows(kwin_.Socket())) {
      text += w.title + (w.active ? " active " : " ") + std::to_string(w.x) + "," + std::to_string(w.y) + " " +
              std::to_string(w.width) + "x" + std::to_string(w.height) + "\n";
    }
    return text;
  }
  void MoveTo(Point at) override { pointer_->MoveTo(at.x, at.y); }
  void Left(bool pressed) override { pointer_->Left(pressed); }

  Compositor kwin_{Compositor::Kind::KWin};
  std::unique_ptr<KwinPointer> pointer_ = std::make_unique<KwinPointer>(kwin_.Socket());
};

TEST_F(DropsOnKwin, FromAnotherProgramAreRefusedAndSaidWhileThePagesOwnDragWorks) {
  StartKiosk();
  ExpectDropsRefusedAndThePagesOwnDragWorking();
}

}  // namespace
}  // namespace tollaven::harness
