// SPDX-License-Identifier: MIT
// What a visitor can make the page do on a screen nobody attends: reach no
// file, open no dialog or second window, change nothing through the context
// menu, and not freeze the page with a script dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/PrintServer.h"
#include "harness/Process.h"
#include "harness/Screenshot.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "harness/Windows.h"
#include "harness/XServer.h"
#include "harness/Xrandr.h"

namespace tollaven::harness {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr Rgb kPageColour{0, 192, 0};

// Long enough for a menu or dialog the kiosk should not show to come up
// after the page has seen the visitor's action.
constexpr auto kGrace = 1500ms;

struct Point {
  int x;
  int y;
};

// A page filling the screen with kPageColour whose script can report('a=1')
// to have the server see /report?a=1.
std::string Page(const std::string& script, const std::string& body) {
  return "<!doctype html><html><head><script>function report(q) { fetch('/report?' + q).catch(() => {}); }\n" + script +
         "</script></head><body style='margin:0; height:100vh; background:#00c000'>" + body + "</body></html>";
}

// An element of the page the test clicks, 300x100 at `at`.
std::string Box(const std::string& tag, Point at, const std::string& attributes, const std::string& text = "") {
  return "<" + tag + " " + attributes + " style='position:absolute; display:block; left:" + std::to_string(at.x) +
         "px; top:" + std::to_string(at.y) + "px; width:300px; height:100px'>" + text + "</" + tag + ">";
}

// The middle of Box(..., at, ...).
Point Middle(Point at) { return {at.x + 150, at.y + 50}; }

// A one-page PDF document showing "Ticket 42".
std::string TicketPdf() {
  const std::string content = "BT /F1 24 Tf 40 100 Td (Ticket 42) Tj ET";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t table = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    std::string number = std::to_string(offset);
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(table) + "\n%%EOF\n";
}

class UnattendedPage : public testing::Test {
 protected:
  void Start(const std::string& path, const Environment& extra = {}) {
    folder.WriteSite("site.txt", server.Url(path) + "\n");
    Environment env = folder.Env(x.Display());
    env.insert(env.end(), extra.begin(), extra.end());
    kiosk = std::make_unique<Process>(folder.Command({"site"}), env, LogPath());
  }

  // The kiosk's window once the page has reported `loaded`.
  WindowGeometry Shown(const std::string& loaded) {
    EXPECT_TRUE(server.WaitFor("/report?" + loaded, kPatience)) << Requests() << Log();
    const auto window = FindKioskWindow(x.Display(), kPatience);
    if (!window) throw std::runtime_error("no kiosk window\n" + Log());
    return *window;
  }

  // Clicks, then moves the pointer out of the way, so that no tooltip shows.
  void Click(Point at, int button = 1) const {
    ASSERT_EQ(harness::Run({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click",
                            std::to_string(button), "mousemove", "1270", "1010"},
                           x.Env())
                  .status,
              0);
  }

  void Key(const std::string& key) const { ASSERT_EQ(harness::Run({"xdotool", "key", key}, x.Env()).status, 0); }

  // Whether the kiosk has written a line starting with `start`.
  bool Said(const std::string& start) const {
    const std::vector<std::string> lines = KioskReports(Output());
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(start); });
  }

  // The top-level windows shown other than the kiosk's own.
  std::vector<WindowGeometry> OthersThan(const WindowGeometry& window) const {
    std::vector<WindowGeometry> others = ShownWindows(x.Display());
    std::erase_if(others, [&](const WindowGeometry& shown) { return shown.id == window.id; });
    return others;
  }

  static std::string Describe(const std::vector<WindowGeometry>& windows) {
    std::string text;
    for (const WindowGeometry& w : windows) {
      // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
      // a chain of string concatenations.
      text += ' ';
      text += std::to_string(w.width);
      text += 'x';
      text += std::to_string(w.height);
      text += '+';
      text += std::to_string(w.x);
      text += '+';
      text += std::to_string(w.y);
    }
    return text;
  }

  std::string Requests() const {
    std::string text = "requests seen:";
    for (const std::string& target : server.Requests()) text += "\n  " + target;
    return text + "\n";
  }

  std::string LogPath() const { return folder.Path() + "/kiosk.log"; }
  std::string Output() const { return ReadText(LogPath()); }
  std::string Log() const { return "kiosk output:\n" + Output(); }

  XServer x;
  HttpServer server;
  KioskFolder folder;
  std::unique_ptr<Process> kiosk;
};

// Files below the kiosk's HOME whose name or content shows they came from a
// download.
std::vector<std::string> FilesHolding(const std::string& home, const std::string& marker,
                                      const std::vector<std::string>& names) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(home, fs::directory_options::skip_permission_denied)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    const std::string name = entry.path().filename().string();
    const bool named = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return name.find(n) == 0; });
    if (named || ReadText(path).find(marker) != std::string::npos) found.push_back(path);
  }
  return found;
}

TEST_F(UnattendedPage, NoFileChooserOpensAndNoDownloadIsWritten) {
  struct Case {
    const char* name;
    Point at;
    std::string element;
    std::string line;  // how the line on standard error starts
  };
  const Point chooser{0, 0}, attribute{0, 150}, attachment{0, 300}, script{0, 450};
  const std::string refusedDownload = "tollaven: refused a download on " + server.Url("/start") + ": ";
  const Case cases[] = {
      {"file chooser", chooser, Box("input", chooser, "type=file id=chooser"),
       "tollaven: refused a file chooser on " + server.Url("/start")},
      {"link with a download attribute", attribute, Box("a", attribute, "href='/report.pdf' download", "save"),
       refusedDownload + server.Url("/report.pdf")},
      {"attachment", attachment, Box("a", attachment, "href='/attachment'", "attachment"),
       refusedDownload + server.Url("/attachment")},
      {"file made by the page's script", script,
       Box("button", script,
           "onclick=\"const a = document.createElement('a'); a.href = window.URL.createObjectURL(new "
           "Blob(['MARKER-blob']));"
           " a.download = 'made.txt'; a.click();\"",
           "make"),
       refusedDownload + "blob:"},
  };
  std::string body;
  for (const Case& c : cases) body += c.element;
  server.Set("/start", {200, Page("addEventListener('load', () => {"
                                  " chooser.addEventListener('cancel', () => report('chooser=dismissed'));"
                                  " report('loaded=1'); });\n"
                                  "setInterval(() => report('alive=' + location.pathname), 500);",
                                  body)});
  server.Set("/report.pdf", {200, "MARKER-pdf", "application/pdf"});
  server.Set("/attachment",
             {200, "MARKER-attachment", "text/plain", 0ms, {"Content-Disposition: attachment; filename=ticket.txt"}});
  Start("/start");
  const WindowGeometry window = Shown("loaded=1");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Click(Middle(c.at));
    EXPECT_TRUE(WaitUntil([&] { return Said(c.line); })) << Log();
    std::this_thread::sleep_for(kGrace);
    EXPECT_EQ(Describe(OthersThan(window)), "") << "windows shown besides the kiosk's";
  }
  EXPECT_TRUE(server.WaitFor("/report?chooser=dismissed", kPatience)) << "the page never saw the chooser dismissed";
  // The page stays, and its scripts run on.
  const std::size_t seen = server.Requests().size();
  EXPECT_TRUE(WaitUntil([&] {
    const auto requests = server.Requests();
    return requests.size() > seen && requests.back() == "/report?alive=/start";
  })) << Requests();
  EXPECT_EQ(KioskReports(Output()).size(), std::size(cases)) << Log();
  EXPECT_EQ(FilesHolding(folder.Path() + "/home", "MARKER-", {"report", "ticket", "made", "attachment"}),
            std::vector<std::string>{});
  EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
}

// What the page prints comes out of the system's default printer, with no
// dialog; without one, nothing prints and standard error says so.
enum class Printers { DefaultQueue, QueueNotDefault, NoPrintServer };

struct PrintCase {
  const char* name;
  Printers printers;
};

void PrintTo(const PrintCase& c, std::ostream* out) { *out << c.name; }

class Printing : public UnattendedPage, public testing::WithParamInterface<PrintCase> {};

TEST_P(Printing, GoesToTheDefaultPrinterWithoutADialogOrIsRefused) {
  const PrintCase& c = GetParam();
  const auto printServer = c.printers == Printers::NoPrintServer
                               ? nullptr
                               : std::make_unique<PrintServer>(c.printers == Printers::DefaultQueue);
  const Environment cups =
      printServer ? printServer->Env() : Environment{{"CUPS_SERVER", folder.Path() + "/no-print-server.sock"}};
  const Point button{100, 100};
  server.Set("/ticket", {200, Page("addEventListener('load', () => report('loaded=1'));",
                                   Box("button", button, "onclick=\"window.print(); report('asked=1');\"", "print") +
                                       "<h1 style='margin-top:300px'>Ticket 42</h1>")});
  Start("/ticket", cups);
  const WindowGeometry window = Shown("loaded=1");

  Click(Middle(button));
  ASSERT_TRUE(server.WaitFor("/report?asked=1", kPatience)) << Requests() << Log();
  if (c.printers == Printers::DefaultQueue) {
    ASSERT_TRUE(printServer->WaitForJobs(1, kPatience)) << Log() << printServer->Log();
    EXPECT_TRUE(printServer->Jobs().front().starts_with("%PDF-")) << printServer->Jobs().front().substr(0, 40);
    EXPECT_EQ(KioskReports(Output()), std::vector<std::string>{}) << Log();
  } else {
    const std::string line = "tollaven: refused to print " + server.Url("/ticket") + ": no default printer";
    EXPECT_TRUE(WaitUntil([&] { return Said(line); })) << Log();
    std::this_thread::sleep_for(kGrace);
    if (printServer) {
      EXPECT_EQ(printServer->Jobs().size(), 0U);
    }
  }
  EXPECT_EQ(Describe(OthersThan(window)), "") << "windows shown besides the kiosk's";
  EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
}

INSTANTIATE_TEST_SUITE_P(UnattendedPage, Printing,
                         testing::Values(PrintCase{"DefaultQueue", Printers::DefaultQueue},
                                         PrintCase{"QueueNotDefault", Printers::QueueNotDefault},
                                         PrintCase{"NoPrintServer", Printers::NoPrintServer}),
                         [](const testing::TestParamInfo<PrintCase>& p) { return std::string(p.param.name); });

// The engine's PDF viewer has its own save and print buttons (and keys).
TEST_F(UnattendedPage, ThePdfViewerSavesNothingAndPrintsWithoutADialog) {
  const PrintServer printServer(true);
  server.Set("/ticket.pdf", {200, TicketPdf(), "application/pdf"});
  Start("/ticket.pdf", printServer.Env());
  EXPECT_TRUE(server.WaitFor("/ticket.pdf", kPatience)) << Log();
  const auto window = FindKioskWindow(x.Display(), kPatience);
  ASSERT_TRUE(window) << Log();
  const std::string saveRefused = "tollaven: refused a download on " + server.Url("/ticket.pdf") + ": blob:";
  // The viewer takes its keys once it has drawn and has the focus.
  ASSERT_TRUE(WaitUntil([&] {
    Click({640, 600});
    Key("ctrl+s");
    return WaitUntil([&] { return Said(saveRefused); }, 2s);
  })) << Log();
  Key("ctrl+p");
  ASSERT_TRUE(printServer.WaitForJobs(1, kPatience)) << Log() << printServer.Log();
  EXPECT_TRUE(printServer.Jobs().front().starts_with("%PDF-"));
  std::this_thread::sleep_for(kGrace);
  EXPECT_EQ(Describe(OthersThan(*window)), "") << "windows shown besides the kiosk's";
  EXPECT_EQ(FilesHolding(folder.Path() + "/home", "Ticket 42", {"ticket"}), std::vector<std::string>{});
  EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
}

// Back, Reload, Open in New Window, Download, Save Image As and the media
// toggles never show; the page's own handler sees every right click, and
// editing a text field keeps its menu.
TEST_F(UnattendedPage, TheContextMenuOffersNothingThatChangesThePage) {
  struct Case {
    const char* name;
    Point at;
    const char* target;  // the element the page's handler sees
    bool menu;
  };
  const Point link{0, 0}, image{0, 150}, field{0, 300};
  const char* const pixel =
      "data:image/"
      "png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
  const Case cases[] = {
      {"link", Middle(link), "A", false},
      {"image", Middle(image), "IMG", false},
      {"page", {800, 700}, "BODY", false},
      {"text field", Middle(field), "INPUT", true},
  };
  server.Set("/start", {200, Page("addEventListener('load', () => report('loaded=1'));\n"
                                  "addEventListener('contextmenu', e => report('menu=' + e.target.tagName));",
                                  Box("a", link, "href='/elsewhere'", "a link") +
                                      Box("img", image, std::string("src='") + pixel + "'") +
                                      Box("input", field, "value='some text'"))});
  Start("/start");
  const WindowGeometry window = Shown("loaded=1");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t seen = server.Requests().size();
    Click(c.at, 3);
    EXPECT_TRUE(WaitUntil([&] {
      const auto requests = server.Requests();
      return std::find(requests.begin() + static_cast<long>(seen), requests.end(),
                       std::string("/report?menu=") + c.target) != requests.end();
    })) << "the page's handler did not see it\n"
        << Requests();
    if (c.menu) {
      EXPECT_TRUE(WaitUntil([&] { return !OthersThan(window).empty(); })) << "no menu for the text field";
      Click({800, 700});
      EXPECT_TRUE(WaitUntil([&] { return OthersThan(window).empty(); })) << Describe(OthersThan(window));
    } else {
      std::this_thread::sleep_for(kGrace);
      EXPECT_EQ(Describe(OthersThan(window)), "") << "a menu showed";
    }
  }
  const std::vector<std::string> requests = server.Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "/elsewhere"), 0);
  EXPECT_EQ(KioskReports(Output()), std::vector<std::string>{}) << Log();
  EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
}

// A link or a script that asks for a new window shows its page in the one
// window, and no second window appears; one without an address, which only
// its opener could fill, is refused and the page stays.
TEST_F(UnattendedPage, ANewWindowShowsItsPageInTheOneWindow) {
  struct Case {
    const char* name;
    std::string element;
    std::string reached;  // the request that shows where the kiosk went
    std::string line;     // on standard error, if any
  };
  const Point at{100, 100};
  const std::string opened = Page("addEventListener('load', () => report('opened=' + location.search.slice(1)));", "");
  server.Set("/opened", {200, opened});
  const Case cases[] = {
      {"TargetBlankLink", Box("a", at, "href='/opened?link' target='_blank'", "open"), "/report?opened=link", ""},
      {"NamedTargetLink", Box("a", at, "href='/opened?named' target='help'", "open"), "/report?opened=named", ""},
      {"WindowOpenOnClick", Box("button", at, "onclick=\"window.open('/opened?script')\"", "open"),
       "/report?opened=script", ""},
      {"WindowOpenWithoutAddress",
       Box("button", at, "onclick=\"const w = window.open(''); report('handle=' + (w === null));\"", "open"),
       "/report?handle=true", "tollaven: refused a new window without an address on " + server.Url("/start")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Set("/start",
               {200, Page("addEventListener('load', () => report('loaded=" + std::string(c.name) + "'));", c.element)});
    Start("/start");
    const WindowGeometry window = Shown(std::string("loaded=") + c.name);
    Click(Middle(at));
    EXPECT_TRUE(server.WaitFor(c.reached, kPatience)) << Requests() << Log();
    std::this_thread::sleep_for(kGrace);
    EXPECT_EQ(Describe(OthersThan(window)), "") << "windows shown besides the kiosk's";
    EXPECT_EQ(KioskReports(Output()), c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line})
        << Log();
    EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
    kiosk.reset();
  }
}

// The three dialogs in turn, each left unanswered: each shows over the page,
// is said on standard error, and closes once its bound (4 s here) has
// passed, answered as Cancel; the page's timers run on after them.
TEST_F(UnattendedPage, ScriptDialogsShowAreSaidAndCloseUnansweredAfterTheBound) {
  server.Set("/dialogs", {200, Page("function timed(ask) { const t = Date.now(); const answer = ask(); "
                                    "return String(answer) + '&ms=' + (Date.now() - t); }\n"
                                    "addEventListener('load', () => setTimeout(() => {"
                                    " report('alert=' + timed(() => alert('Hello')));"
                                    " report('confirm=' + timed(() => confirm('Print the ticket?')));"
                                    " report('prompt=' + timed(() => prompt('Your name', 'Ada')));"
                                    " setTimeout(() => report('after=1'), 300); }, 500));",
                                    "")});
  Start("/dialogs", {{"TOLLAVEN_DIALOG_TIMEOUT", "4"}});
  const std::string page = server.Url("/dialogs");
  // A corner of the page, which the dialog darkens while it shows.
  const Point corner{50, 950};
  const auto cornerShows = [&](bool pageColour) {
    return WaitUntil([&] { return (Screenshot(x.Display()).At(corner.x, corner.y) == kPageColour) == pageColour; }, 3s);
  };
  struct Dialog {
    std::string line;
    std::string answer;  // what the page got back
  };
  const Dialog dialogs[] = {
      {"tollaven: alert on " + page + " (closed after 4 s unanswered): Hello", "/report?alert=undefined&ms="},
      {"tollaven: confirm on " + page + " (Cancel after 4 s unanswered): Print the ticket?",
       "/report?confirm=false&ms="},
      {"tollaven: prompt on " + page + " (no text after 4 s unanswered): Your name", "/report?prompt=null&ms="},
  };
  for (const Dialog& dialog : dialogs) {
    SCOPED_TRACE(dialog.line);
    ASSERT_TRUE(WaitUntil([&] { return Said(dialog.line); })) << Log();
    EXPECT_TRUE(cornerShows(false)) << "the dialog does not show";
    const auto answer = server.WaitFor(dialog.answer, 15s);
    ASSERT_TRUE(answer) << Requests() << Log();
    EXPECT_GE(std::stoi(answer->substr(answer->find("&ms=") + 4)), 3900) << "closed before its bound";
  }
  EXPECT_TRUE(server.WaitFor("/report?after=1", kPatience)) << "the page's timer did not run on";
  EXPECT_TRUE(cornerShows(true)) << "a dialog is still shown";
  EXPECT_EQ(KioskReports(Output()).size(), std::size(dialogs)) << Log();
  EXPECT_FALSE(kiosk->Wait(0ms)) << Log();
}

TEST_F(UnattendedPage, EscapeEndsTheKioskWhileADialogWaitsForAnAnswer) {
  server.Set("/alert",
             {200, Page("addEventListener('load', () => setTimeout(() => alert('Out of order'), 300));", "")});
  folder.WriteSite("site.txt", server.Url("/alert") + "\n");
  kiosk = std::make_unique<Process>(folder.Command({"site", "-resolution", "1024x768"}), folder.Env(x.Display()),
                                    LogPath());
  ASSERT_TRUE(WaitUntil([&] { return Said("tollaven: alert on "); })) << Log();
  const auto window = FindKioskWindow(x.Display(), kPatience);
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitForFocus(x.Display(), window->id, kPatience));
  EXPECT_EQ(CurrentMode(x.Display()).width, 1024);
  // The dialog would close by itself only after 30 s.
  Key("Escape");
  EXPECT_EQ(kiosk->Wait(kPatience), 0) << Log();
  const OutputMode mode = CurrentMode(x.Display());
  EXPECT_EQ(mode.width, 1280);
  EXPECT_EQ(mode.height, 1024);
}

}  // namespace
}  // namespace tollaven::harness
