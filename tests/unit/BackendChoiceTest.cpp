// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/BackendChoice.h"

namespace tollaven {
namespace {

using Globals = std::optional<std::vector<std::string>>;

const Globals kNoCompositor = std::nullopt;
const Globals kWlroots = std::vector<std::string>{"wl_compositor", "wl_seat", "zwlr_output_manager_v1"};
const Globals kWithoutOutputManagement = std::vector<std::string>{"wl_compositor", "wl_seat", "xdg_wm_base"};
// KWin 5.27: KDE's output devices, management and order, no wlroots protocol.
const Globals kKwin = std::vector<std::string>{"wl_compositor", "kde_output_device_v2", "kde_output_management_v2",
                                               "kde_output_order_v1", "xdg_wm_base"};
const Globals kKwinDevicesOnly = std::vector<std::string>{"wl_compositor", "kde_output_device_v2", "xdg_wm_base"};
// A compositor offering both: its wlroots protocol is the one tried first.
const Globals kBoth = std::vector<std::string>{"wl_compositor", "kde_output_management_v2", "zwlr_output_manager_v1"};
const Globals kMutter = std::vector<std::string>{"wl_compositor", "wl_seat", "xdg_wm_base", "gtk_shell1"};
const std::set<std::string> kMutterOnTheBus = {"org.gnome.Mutter.DisplayConfig"};

TEST(BackendChoice, TheSessionAndWhatItsCompositorOffersDecide) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    Globals globals;
    std::set<std::string> busNames;
    std::string backend;
  };
  const std::map<std::string, std::string> waylandSession{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}};
  const Case cases[] = {
      {"nothing set", {}, kWlroots, {}, "x11"},
      {"an X display only", {{"DISPLAY", ":0"}}, kNoCompositor, {}, "x11"},
      {"a wlroots session", waylandSession, kWlroots, {}, "wlroots"},
      {"a stale WAYLAND_DISPLAY", waylandSession, kNoCompositor, {}, "x11"},
      {"an empty WAYLAND_DISPLAY", {{"WAYLAND_DISPLAY", ""}}, kWlroots, {}, "x11"},
      {"X11 forced in a Wayland session",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"GDK_BACKEND", "x11"}},
       kWlroots,
       {},
       "x11"},
      {"a list starting with x11",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"GDK_BACKEND", "x11,wayland"}},
       kWlroots,
       {},
       "x11"},
      {"Wayland forced, no compositor answering", {{"GDK_BACKEND", "wayland"}}, kNoCompositor, {}, "wlroots"},
      {"Wayland forced on wlroots", {{"GDK_BACKEND", "wayland"}}, kWlroots, {}, "wlroots"},
      {"a backend of neither",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"GDK_BACKEND", "broadway"}},
       kWlroots,
       {},
       "wlroots"},
      {"a compositor without output management", waylandSession, kWithoutOutputManagement, {}, "wlroots"},
      {"a Plasma session", waylandSession, kKwin, {}, "kde"},
      {"Wayland forced on KWin", {{"GDK_BACKEND", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}, kKwin, {}, "kde"},
      {"X11 forced in a Plasma session", {{"WAYLAND_DISPLAY", "wayland-0"}, {"GDK_BACKEND", "x11"}}, kKwin, {}, "x11"},
      {"KWin's devices without their management", waylandSession, kKwinDevicesOnly, {}, "wlroots"},
      {"both output managements", waylandSession, kBoth, {}, "wlroots"},
      {"GNOME on Wayland", waylandSession, kMutter, kMutterOnTheBus, "gnome"},
      {"output management first, whatever the bus has", waylandSession, kWlroots, kMutterOnTheBus, "wlroots"},
      {"GNOME on Xorg", {{"DISPLAY", ":0"}}, kNoCompositor, kMutterOnTheBus, "x11"},
      {"GNOME with X11 forced",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"GDK_BACKEND", "x11"}},
       kMutter,
       kMutterOnTheBus,
       "x11"},
      {"another service on the bus", waylandSession, kMutter, {"org.gnome.Shell"}, "wlroots"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int globalsAsked = 0;
    const auto environment = [&c](const char* name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      return found != c.environment.end() ? std::optional(found->second) : std::nullopt;
    };
    const SessionProbe probe{[&] {
                               ++globalsAsked;
                               return c.globals;
                             },
                             [&c](const char* busName) { return c.busNames.count(busName) > 0; }};
    EXPECT_EQ(ChooseBackend(environment, probe).name, c.backend);
    EXPECT_LE(globalsAsked, 1);
  }
}

TEST(BackendChoice, TheWatchersArgumentNamesTheBackendBothWays) {
  for (const Backend* backend : RegisteredBackends()) {
    SCOPED_TRACE(backend->name);
    EXPECT_EQ(BackendFromArgument(BackendArgument(*backend)), backend);
  }
  EXPECT_EQ(BackendArgument(*BackendNamed("x11")), "--backend=x11");
  EXPECT_EQ(BackendArgument(*BackendNamed("kde")), "--backend=kde");
  EXPECT_EQ(BackendArgument(*BackendNamed("gnome")), "--backend=gnome");
  for (const char* other : {"1280", "--backend=broadway", "--backend=", "--backend=x11 ", "x11"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(BackendFromArgument(other), nullptr);
  }
}

// Rows are registered in the backends' folders, apart from one another: two
// of one name would have the watcher restore over the wrong one, and a
// window system without a fallback would leave some sessions without a
// backend.
TEST(BackendChoice, EveryRowHasItsOwnNameAndEachWindowSystemAFallback) {
  std::set<std::string> names;
  std::map<WindowSystem, int> fallbacks;
  for (const Backend* backend : RegisteredBackends()) {
    EXPECT_TRUE(names.insert(backend->name).second) << backend->name;
    EXPECT_NE(backend->displayModes, nullptr) << backend->name;
    if (backend->fallback) ++fallbacks[backend->windowSystem];
  }
  EXPECT_GE(fallbacks[WindowSystem::X11], 1);
  EXPECT_GE(fallbacks[WindowSystem::Wayland], 1);
}

}  // namespace
}  // namespace tollaven
