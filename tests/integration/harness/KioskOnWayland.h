// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/Process.h"
#include "harness/Screenshot.h"
#include "harness/Text.h"
#include "harness/Waits.h"

namespace tollaven::harness {

// The colour the size page fills the window with.
inline constexpr Rgb kSizePageColour{0x0c, 0x88, 0x22};

// The whole program as a Wayland client, for the tests on a compositor: a
// program folder of its own and a local server whose site "page" fills the
// window with kSizePageColour and reports the window's size when it loads
// and whenever the window changes size. CompositorEnv names the compositor.
class KioskOnWayland : public testing::Test {
 protected:
  KioskOnWayland() {
    server_.Set("/page", {200, R"(<!doctype html>
<html><body style="margin:0;background:#0c8822">
<script>
function report() { fetch('/size?w=' + innerWidth + '&h=' + innerHeight).catch(() => {}); }
addEventListener('load', report);
addEventListener('resize', report);
</script>
</body></html>)"});
    server_.Set("/size", {200, "", "text/plain"});
    folder_.WriteSite("page.txt", server_.Url("/page") + "\n");
  }

  // WAYLAND_DISPLAY and whatever else a client of the compositor needs.
  virtual Environment CompositorEnv() const = 0;

  // The kiosk's own HOME and XDG folders, on the compositor, with no X display.
  Environment KioskEnv(const Environment& extra = {}) const { return folder_.WaylandEnv(CompositorEnv(), extra); }

  void Start(const std::vector<std::string>& arguments, const Environment& extra = {}) {
    kiosk_.emplace(folder_.Command(arguments), KioskEnv(extra), LogPath());
  }

  // Another kiosk beside the first, its output in OtherLog(kiosk).
  std::string OtherLog(int kiosk) const { return folder_.Path() + "/kiosk" + std::to_string(kiosk) + ".log"; }
  std::unique_ptr<Process> StartOther(int kiosk, const std::vector<std::string>& arguments) const {
    return std::make_unique<Process>(folder_.Command(arguments), KioskEnv(), OtherLog(kiosk));
  }

  // Waits until the page reports this window size.
  bool PageSees(int width, int height) const {
    return server_.WaitFor("/size?w=" + std::to_string(width) + "&h=" + std::to_string(height), kPatience).has_value();
  }

  std::string LogPath() const { return folder_.Path() + "/kiosk.log"; }
  std::string Log() const { return "kiosk output:\n" + ReadText(LogPath()); }
  std::string Requests() const { return server_.RequestList(); }
  bool WatcherRunning() const { return harness::Run({"pgrep", "-f", folder_.Path() + "/tollaven-guard"}).status == 0; }

  HttpServer server_;
  KioskFolder folder_;
  std::optional<Process> kiosk_;
};

}  // namespace tollaven::harness
