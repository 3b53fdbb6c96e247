// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "harness/PrivateBus.h"
#include "harness/Process.h"

namespace tollaven::harness {

// A private headless Wayland compositor for one test, in a runtime folder of
// its own; ended, and its folder removed, on destruction.
//  - Phoc: phoc 0.24 (wlroots 0.15) with the output-management protocol, a
//    keyboard taken from an Xvfb of its own (without one it has no seat and
//    WebKit clients end), the pixman renderer, no Xwayland;
//  - Sway: sway 1.7 with the protocol; it refuses to run as root, so when the
//    tests run as root it runs as the unprivileged user tollaven-test (made
//    by scripts/install-deps --with-tests) in a runtime folder that user
//    owns; clients (the tests, as root) reach its socket all the same;
//  - Weston: weston 10 headless, a compositor without the protocol;
//  - KWin: KWin 5.27's virtual backend (kde_output_device_v2 and
//    kde_output_management_v2, no wlr-output-management) on a session bus of
//    its own, without permission checks, so that the tests' clients may use
//    org_kde_kwin_fake_input; a copy of its binary runs, since the installed
//    one carries a file capability that containers often refuse. Each
//    virtual output lists exactly one mode, the size it was started with;
//  - KWinChecked: the same KWin with its permission checks, as a Plasma
//    session runs it (no fake input, no window management for the tests).
class Compositor {
 public:
  enum class Kind { Phoc, Sway, Weston, KWin, KWinChecked };

  // `outputs` headless outputs, each `width`x`height`, side by side. Throws
  // std::runtime_error when the compositor does not come up.
  explicit Compositor(Kind kind, int outputs = 1, int width = 1280, int height = 1024);
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  Kind kind() const { return kind_; }
  // The socket's absolute path, a WAYLAND_DISPLAY any client can use.
  const std::string& Socket() const { return socket_; }
  // For clients: WAYLAND_DISPLAY, XDG_RUNTIME_DIR, and DISPLAY empty so that
  // nothing falls back to X11.
  Environment Env() const;
  // sway's IPC socket, for swaymsg.
  std::string SwaySocket() const;
  // What the compositor has said so far.
  std::string Log() const;
  // The compositor's process, to stop and continue it.
  pid_t Pid() const { return compositor_->Pid(); }

 private:
  void WaitUntilServing(const std::string& socketName);

  Kind kind_;
  std::string runtimeDir_;
  std::string socket_;
  std::string display_;  // Xvfb's, for phoc's keyboard
  std::unique_ptr<Process> xvfb_;
  std::unique_ptr<PrivateBus> bus_;  // KWin's
  std::unique_ptr<Process> compositor_;
};

const char* Name(Compositor::Kind kind);

}  // namespace tollaven::harness
