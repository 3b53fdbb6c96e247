// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tollaven::harness {

struct WindowGeometry {
  unsigned long id = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool viewable = false;
};

// The first window whose title is exactly `title`, read back with xdotool
// and xwininfo as a user's tools would see it; nullopt when none shows up
// before the timeout.
std::optional<WindowGeometry> FindWindow(const std::string& display, const std::string& title,
                                         std::chrono::milliseconds timeout);

// The caption the kiosk gives its one window: the only place the tests
// write it.
inline constexpr const char* kKioskCaption = "Brisund";
// The kiosk's window, found by its caption as FindWindow finds any.
std::optional<WindowGeometry> FindKioskWindow(const std::string& display, std::chrono::milliseconds timeout);

// Every top-level window the X server shows (the root's viewable children:
// application windows, dialogs, menus, tooltips), bottom to top.
std::vector<WindowGeometry> ShownWindows(const std::string& display);

// The geometry of a window found before.
WindowGeometry Geometry(const std::string& display, unsigned long id);

// The window that has the keyboard focus, as xdotool reports it; 0 for none.
unsigned long FocusedWindow(const std::string& display);

// Waits until `id` has the keyboard focus; returns whether it got it.
bool WaitForFocus(const std::string& display, unsigned long id, std::chrono::milliseconds timeout);

// Counts the X server's RandR screen-change notifications from construction
// on, on a connection of its own.
class ScreenChangeCounter {
 public:
  explicit ScreenChangeCounter(const std::string& display);
  ~ScreenChangeCounter();
  ScreenChangeCounter(const ScreenChangeCounter&) = delete;
  ScreenChangeCounter& operator=(const ScreenChangeCounter&) = delete;
  int Count() const { return count_; }

 private:
  void* display_ = nullptr;
  std::atomic<int> count_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tollaven::harness
