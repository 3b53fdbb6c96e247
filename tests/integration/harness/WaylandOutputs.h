// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness/Process.h"

namespace tollaven::harness {

// One output as a tool or a plain client reads it back, independent of the
// program's own Wayland code.
struct OutputReading {
  std::string name;
  bool enabled = true;
  int width = 0;
  int height = 0;
  double refresh = 0.0;  // Hz
  int x = 0;
  int y = 0;
  double scale = 1.0;
  std::string transform = "normal";
};

// Each throws std::runtime_error when the tool fails.
// `wlr-randr` (output management), every head in its order.
std::vector<OutputReading> WlrRandr(const Environment& env);
// `swaymsg -t get_outputs` (sway's IPC), every output.
std::vector<OutputReading> SwayOutputs(const std::string& ipcSocket);
// A window as sway's tree (`swaymsg -t get_tree`) has it: the output it is
// on, its rectangle in the layout, whether it is full screen.
struct SwayWindow {
  std::string output;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool fullScreen = false;
};
// The first window titled `title`; nullopt when there is none.
std::optional<SwayWindow> FindSwayWindow(const std::string& ipcSocket, const std::string& title);
// The wl_output globals any client sees: name, current mode, position.
std::vector<OutputReading> ClientOutputs(const std::string& socket);
// The reading named `name`; throws when there is none.
const OutputReading& Named(const std::vector<OutputReading>& outputs, const std::string& name);

// Counts the changes the compositor announces for its outputs (wl_output
// done events after the first of each), from construction on, on a
// connection of its own.
class OutputChangeCounter {
 public:
  explicit OutputChangeCounter(const std::string& socket);
  ~OutputChangeCounter();
  OutputChangeCounter(const OutputChangeCounter&) = delete;
  OutputChangeCounter& operator=(const OutputChangeCounter&) = delete;
  int Count() const { return count_; }
  // Every output as last announced; after the compositor has ended, as it
  // was when it ended.
  std::vector<OutputReading> Readings() const;

 private:
  void* display_ = nullptr;
  std::shared_ptr<void> globals_;
  std::atomic<int> count_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tollaven::harness
