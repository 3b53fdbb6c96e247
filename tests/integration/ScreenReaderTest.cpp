// SPDX-License-Identifier: MIT
// A screen reader sees the page: started the way a kiosk is started, the
// kiosk keeps GTK's accessibility bridge wherever an accessibility bus can
// be reached, and a client reading the accessible tree over AT-SPI finds
// the page's heading and link. On X11 without a session bus (xinit,
// tollaven-session), with the bus announced on the display; on Wayland with
// a session bus. The page processes are in the engine's sandbox, whose
// D-Bus filter carries the page's tree; nothing of the kiosk's outlives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "harness/AccessibilityBus.h"
#include "harness/Compositor.h"
#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/PrivateBus.h"
#include "harness/Process.h"
#include "harness/ProcessTree.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "harness/XServer.h"

namespace tollaven::harness {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPage =
    "<!doctype html><html lang=en><head><title>Opening hours</title></head><body>"
    "<h1>Opening hours</h1><p>Daily 9 to 5.</p><a href=/map>Find us</a></body></html>";

bool Holds(const std::vector<std::string>& tree, const std::string& role, const std::string& name) {
  return std::any_of(tree.begin(), tree.end(),
                     [&](const std::string& line) { return line.ends_with("\t" + role + "\t" + name); });
}

std::string Shown(const std::vector<std::string>& tree) {
  std::string text;
  for (const std::string& line : tree) text += "\n  " + line;
  return text.empty() ? " nothing" : text;
}

enum class Session { X11WithoutSessionBus, WaylandWithSessionBus };

struct ReaderCase {
  const char* name;
  Session session;
};

void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

class ScreenReader : public testing::TestWithParam<ReaderCase> {
 protected:
  HttpServer server;
  KioskFolder folder;
  PrivateBus bus;  // the screen reader's session bus; the kiosk's too on Wayland
};

TEST_P(ScreenReader, FindsThePagesHeadingAndLink) {
  server.Set("/hours", {200, kPage});
  folder.WriteSite("hours.txt", server.Url("/hours") + "\n");
  const std::string mark = "TOLLAVEN_TEST_RUN=" + folder.Path();
  std::unique_ptr<XServer> x;
  std::unique_ptr<Compositor> compositor;
  std::unique_ptr<AccessibilityBus> a11y;
  Environment kiosk;
  Environment reader;
  if (GetParam().session == Session::X11WithoutSessionBus) {
    x = std::make_unique<XServer>();
    a11y = std::make_unique<AccessibilityBus>(bus.Address(), x->Display());
    kiosk = folder.Env(x->Display());
    kiosk.insert(kiosk.end(), {{"DBUS_SESSION_BUS_ADDRESS", kUnset}, {"XDG_RUNTIME_DIR", kUnset}});
    // A reader started on the display as the kiosk was, with no session bus.
    reader = {{"DISPLAY", x->Display()}, {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}, {"AT_SPI_BUS_ADDRESS", kUnset}};
  } else {
    compositor = std::make_unique<Compositor>(Compositor::Kind::Phoc);
    a11y = std::make_unique<AccessibilityBus>(bus.Address());
    kiosk = folder.WaylandEnv(compositor->Env(), {{"DBUS_SESSION_BUS_ADDRESS", bus.Address()}});
    reader = {{"DBUS_SESSION_BUS_ADDRESS", bus.Address()}, {"DISPLAY", kUnset}, {"AT_SPI_BUS_ADDRESS", kUnset}};
  }
  kiosk.emplace_back(mark.substr(0, mark.find('=')), mark.substr(mark.find('=') + 1));
  auto process = std::make_unique<Process>(folder.Command({"hours"}), kiosk, folder.Path() + "/kiosk.log");
  ASSERT_TRUE(server.WaitFor("/hours", kPatience)) << ReadText(folder.Path() + "/kiosk.log");

  std::vector<std::string> tree;
  EXPECT_TRUE(WaitUntil(
      [&] {
        tree = AccessibleTree("tollaven", reader);
        return Holds(tree, "heading", "Opening hours") && Holds(tree, "link", "Find us");
      },
      kPatience))
      << "the reader saw:" << Shown(tree) << "\n"
      << ReadText(folder.Path() + "/kiosk.log");

  EXPECT_EQ(process->Stop(), 143);
  EXPECT_TRUE(WaitUntil([&] { return ProcessesCarrying(mark).empty(); }, 10s))
      << ProcessesCarrying(mark).size() << " processes of the kiosk's outlived it";
}

INSTANTIATE_TEST_SUITE_P(, ScreenReader,
                         testing::Values(ReaderCase{"X11WithoutSessionBus", Session::X11WithoutSessionBus},
                                         ReaderCase{"WaylandWithSessionBus", Session::WaylandWithSessionBus}),
                         [](const testing::TestParamInfo<ReaderCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace tollaven::harness
