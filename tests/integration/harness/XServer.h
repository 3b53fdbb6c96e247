// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/Process.h"

namespace tollaven::harness {

// A private Xvnc for one test, on a display number no other test holds;
// ended, and waited for, on destruction.
class XServer {
 public:
  // `extra` arguments go to Xvnc as they are (e.g. "-extension", NAME to
  // leave an extension out). Throws std::runtime_error when no server comes up.
  explicit XServer(int width = 1280, int height = 1024, int depth = 24, const std::vector<std::string>& extra = {});
  // An Xorg with the dummy video driver instead, for tests that need more
  // than one output (Xvnc has one): `count` outputs DUMMY0, DUMMY1, ... of
  // width x height side by side, DUMMY0 the primary. Xorg takes a -config
  // from anywhere only from root, as the tests run.
  struct DummyOutputs {
    int count = 2;
    int width = 1280;
    int height = 1024;
  };
  explicit XServer(DummyOutputs outputs);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // The display name, e.g. ":23".
  const std::string& Display() const { return display_; }
  // {DISPLAY=<Display()>}, for children meant to run on this server.
  Environment Env() const { return {{"DISPLAY", display_}}; }

  // Starts the window manager, each with its desktop's usual panel when it
  // has one (fluxbox's toolbar at the bottom, i3's bar at the bottom; openbox
  // has none), and waits until it manages the screen; throws
  // std::runtime_error when it does not.
  enum class WindowManager { Openbox, Fluxbox, I3 };
  void StartWindowManager(WindowManager manager = WindowManager::Openbox);

 private:
  // Starts command(number) on the first free display number.
  void Start(const char* name, const std::function<std::vector<std::string>(int number)>& command);
  bool TryStart(int number, const std::vector<std::string>& args);

  std::string display_;
  std::string logPath_;
  std::string configPath_;  // Xorg's
  std::unique_ptr<Process> server_;
  std::unique_ptr<Process> windowManager_;
  std::string windowManagerHome_;
};

}  // namespace tollaven::harness
