// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/PageReport.h"
#include "harness/Process.h"
#include "harness/XServer.h"

namespace tollaven::harness {
namespace {

constexpr const char* kPage =
    "<html><body><script>addEventListener('load', () => fetch('/report' + location.search + '&w=' + innerWidth + "
    "'&h=' + innerHeight + '&ratio=' + devicePixelRatio));</script></body></html>";

struct ScaleCase {
  const char* name;
  const char* xftDpi;  // the X resource, as an operator's ~/.Xresources sets it
  Environment scale;
  std::string seen;  // the page's innerWidth, innerHeight and devicePixelRatio
};

// A 4K screen shows the page at 1920x1080 CSS pixels, sharp, however the
// operator said "twice": the window scale with the font resolution scaled
// too is one scale, not two. What is beyond the scale stays.
TEST(HighDensity, A4KScreenShowsThePageOnceScaled) {
  const ScaleCase cases[] = {
      {"GDK_SCALE=2 and Xft.dpi 192", "192", {{"GDK_SCALE", "2"}}, "w=1920&h=1080&ratio=2"},
      {"GDK_SCALE=2 and Xft.dpi 96", "96", {{"GDK_SCALE", "2"}}, "w=1920&h=1080&ratio=2"},
      {"the operator's own GDK_DPI_SCALE=0.5",
       "192",
       {{"GDK_SCALE", "2"}, {"GDK_DPI_SCALE", "0.5"}},
       "w=1920&h=1080&ratio=2"},
      {"text enlarged beyond the scale", "240", {{"GDK_SCALE", "2"}}, "w=1536&h=864&ratio=2"},
      {"Xft.dpi 192 alone", "192", {}, "w=1920&h=1080&ratio=1"},
  };
  XServer x(3840, 2160);
  HttpServer server;
  KioskFolder folder;
  server.Set("/page", {200, kPage});
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string resources = folder.WriteFile("Xresources", std::string("Xft.dpi: ") + c.xftDpi + "\n");
    ASSERT_EQ(harness::Run({"xrdb", "-merge", resources}, x.Env()).status, 0);
    Environment env = folder.Env(x.Display());
    for (const char* name : {"GDK_SCALE", "GDK_DPI_SCALE"}) env.emplace_back(name, kUnset);
    env.insert(env.end(), c.scale.begin(), c.scale.end());
    const PageReport report = ReportOfOneRun(folder, server, "/page", env);
    EXPECT_EQ(report.status, 128 + SIGTERM) << report.log;
    EXPECT_EQ(report.seen, c.seen) << report.log;
  }
}

}  // namespace
}  // namespace tollaven::harness
