// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "harness/PrivateBus.h"
#include "harness/Process.h"

namespace tollaven::harness {

// A private Mutter 43 (GNOME's compositor) for a test file, nested in a
// window on an Xvfb of its own (a headless Mutter lists one mode per monitor
// and cannot switch), with a session bus of its own at $XDG_RUNTIME_DIR/bus
// and dummy monitors named LVDS1, LVDS2, ...; ended, and its folder removed,
// on destruction. It takes about 1.7 s to end after SIGTERM, so the tests of
// a file share one and it is ended with SIGKILL.
class NestedMutter {
 public:
  struct Options {
    // MUTTER_DEBUG_DUMMY_MODE_SPECS: the modes every monitor lists, the first
    // the preferred and starting one; WxH means 60 Hz.
    std::string modes = "1280x1024:1024x768@60:800x600@75";
    int monitors = 1;
    // MUTTER_DEBUG_DUMMY_MONITOR_SCALES: each monitor's preferred scale, "1,2".
    std::string scales;
    // A system-wide monitors.xml policy that forbids changes over D-Bus.
    bool changesForbidden = false;
    // A session bus to run on (a GNOME session's); empty: one of its own.
    std::string busAddress;
  };

  // Throws std::runtime_error when Mutter does not come up.
  explicit NestedMutter(const Options& options);
  NestedMutter();
  ~NestedMutter();
  NestedMutter(const NestedMutter&) = delete;
  NestedMutter& operator=(const NestedMutter&) = delete;

  // The socket's absolute path, a WAYLAND_DISPLAY any client can use.
  const std::string& Socket() const { return socket_; }
  const std::string& BusAddress() const { return busAddress_; }
  // The Xvfb the nested window is on: what the monitors show, and where keys go in.
  const std::string& HostDisplay() const { return host_; }
  // Mutter's XDG_CONFIG_HOME, where a persistent configuration would be written.
  std::string ConfigFolder() const { return folder_ + "/config"; }
  // For clients: WAYLAND_DISPLAY, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS,
  // and DISPLAY empty so that nothing falls back to X11.
  Environment Env() const;
  // Presses `key` (an xdotool key name) in the nested window, which passes
  // it to the focused client as a real keyboard's would.
  void PressKey(const std::string& key) const;
  // What Mutter has said so far.
  std::string Log() const;

 private:
  std::string folder_;
  std::string runtimeDir_;
  std::string socket_;
  std::string host_;
  std::unique_ptr<Process> xvfb_;
  std::unique_ptr<PrivateBus> bus_;  // when it has one of its own
  std::string busAddress_;
  std::unique_ptr<Process> mutter_;
};

}  // namespace tollaven::harness
