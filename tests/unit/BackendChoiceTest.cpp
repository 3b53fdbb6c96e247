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
    Backend backend;
  };
  const std::map<std::string, std::string> waylandSession{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}};
  const Case cases[] = {
      {"nothing set", {}, kWlroots, {}, Backend::X11},
      {"an X display only", {{"DISPLAY", ":0"}}, kNoCompositor, {}, Backend::X11},
      {"a wlroots session", waylandSession, kWlroots, {}, Backend::Wlroots},
      {"a stale WAYLAND_DISPLAY", waylandSession, kNoCompositor, {}, Backend::X11},
      {"an empty WAYLAND_DISPLAY", {{"WAYLAND_DISPLAY", ""}}, kWlroots, {}, Backend::X11},
      {"X11 forced in a Wayland session",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"GDK_BACKEND", "x11"}},
       kWlroots,
       {},
       Backend::X11},
      {"a list starting with x11",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"GDK_BACKEND", "x11,wayland"}},
       kWlroots,
       {},
       Backend::X11},
      {"Wayland forced, no compositor answering", {{"GDK_BACKEND", "wayland"}}, kNoCompositor, {}, Backend::Wlroots},
      {"Wayland forced on wlroots", {{"GDK_BACKEND", "wayland"}}, kWlroots, {}, Backend::Wlroots},
      {"a backend of neither",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"GDK_BACKEND", "broadway"}},
       kWlroots,
       {},
       Backend::Wlroots},
      {"a compositor without output management", waylandSession, kWithoutOutputManagement, {}, Backend::Wlroots},
      {"a Plasma session", waylandSession, kKwin, {}, Backend::Kde},
      {"Wayland forced on KWin",
       {{"GDK_BACKEND", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}},
       kKwin,
       {},
       Backend::Kde},
      {"X11 forced in a Plasma session",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"GDK_BACKEND", "x11"}},
       kKwin,
       {},
       Backend::X11},
      {"KWin's devices without their management", waylandSession, kKwinDevicesOnly, {}, Backend::Wlroots},
      {"both output managements", waylandSession, kBoth, {}, Backend::Wlroots},
      {"GNOME on Wayland", waylandSession, kMutter, kMutterOnTheBus, Backend::Gnome},
      {"output management first, whatever the bus has", waylandSession, kWlroots, kMutterOnTheBus, Backend::Wlroots},
      {"GNOME on Xorg", {{"DISPLAY", ":0"}}, kNoCompositor, kMutterOnTheBus, Backend::X11},
      {"GNOME with X11 forced",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"GDK_BACKEND", "x11"}},
       kMutter,
       kMutterOnTheBus,
       Backend::X11},
      {"another service on the bus", waylandSession, kMutter, {"org.gnome.Shell"}, Backend::Wlroots},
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
    EXPECT_EQ(ChooseBackend(environment, probe), c.backend);
    EXPECT_LE(globalsAsked, 1);
  }
}

TEST(BackendChoice, TheWatchersArgumentNamesTheBackendBothWays) {
  for (const Backend backend : {Backend::X11, Backend::Wlroots, Backend::Kde, Backend::Gnome}) {
    EXPECT_EQ(BackendFromArgument(BackendArgument(backend)), backend);
  }
  EXPECT_EQ(BackendArgument(Backend::X11), "--backend=x11");
  EXPECT_EQ(BackendArgument(Backend::Kde), "--backend=kde");
  EXPECT_EQ(BackendArgument(Backend::Gnome), "--backend=gnome");
  EXPECT_EQ(BackendFromArgument("1280"), std::nullopt);
  EXPECT_EQ(BackendFromArgument("--backend=broadway"), std::nullopt);
}

}  // namespace
}  // namespace tollaven
