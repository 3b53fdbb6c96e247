// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>

namespace tollaven::harness {

// Linux input codes, as a keyboard, a mouse and a touch screen send them.
inline constexpr unsigned kKeyEscape = 1;
inline constexpr unsigned kKeyQ = 16;
inline constexpr unsigned kKeyMenu = 127;  // KEY_COMPOSE, the keyboard's menu key
inline constexpr unsigned kLeftButton = 0x110;
inline constexpr unsigned kRightButton = 0x111;

// A visitor's hands on KWin: keys, the pointer and a touch screen, through
// org_kde_kwin_fake_input (offered when KWin runs without permission
// checks), on one connection of the test's own. Every call is sent at once
// and waits for KWin to have read it. Positions are in the layout's pixels.
class KwinHands {
 public:
  // Throws std::runtime_error when KWin cannot be reached or offers no fake input.
  explicit KwinHands(const std::string& socket);
  ~KwinHands();
  KwinHands(const KwinHands&) = delete;
  KwinHands& operator=(const KwinHands&) = delete;

  void Key(unsigned key, std::chrono::milliseconds held = std::chrono::milliseconds(0));
  void PointTo(double x, double y);
  void Click(unsigned button);
  // Two fingers around (x, y), `from` pixels apart, moving to `to` apart
  // horizontally in 20 steps `step` apart (a touch screen reports about
  // every 10 ms), then lifted.
  void Pinch(double x, double y, double from, double to,
             std::chrono::milliseconds step = std::chrono::milliseconds(12));
  // One finger at (x, y), moved by (dx, dy), then lifted.
  void Swipe(double x, double y, double dx, double dy);
  // One finger down at (x, y) and lifted.
  void Tap(double x, double y);

 private:
  struct Connection;
  void Touch(unsigned id, double x, double y, bool down);
  void Frame(std::chrono::milliseconds step = std::chrono::milliseconds(12));
  Connection* connection_;
};

}  // namespace tollaven::harness
