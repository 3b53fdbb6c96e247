// SPDX-License-Identifier: MIT
#pragma once

// The idle reset: after a set time with no key, pointer or touch input, the
// kiosk shows the site again as the next visitor should find it (its first
// address, at scale 1, with no history of the last visitor's pages). Off
// unless the operator asks for it (TOLLAVEN_IDLE_RESET, in PageSettings).

#include <chrono>
#include <optional>
#include <string>

namespace tollaven {

// When the kiosk starts over. Input makes the page the visitor's; once
// `after` has passed since the last input, the kiosk starts over, and the
// page is nobody's again until the next input. A page nobody has touched
// since the kiosk showed it is never reloaded: what it does by itself (its
// clock, its slideshow, its own navigation) is the site's own.
class IdleClock {
 public:
  using Clock = std::chrono::steady_clock;

  explicit IdleClock(std::chrono::seconds after) : after_(after) {}

  // A key, pointer or touch input at `now`.
  void OnInput(Clock::time_point now) {
    lastInput_ = now;
    touched_ = true;
  }
  // When the kiosk starts over unless more input comes first; nullopt while
  // nobody has touched the page.
  std::optional<Clock::time_point> Deadline() const;
  // True, once for each visit, when the kiosk is to start over at `now`.
  bool StartOverAt(Clock::time_point now);

  std::chrono::seconds after() const { return after_; }

 private:
  std::chrono::seconds after_;
  Clock::time_point lastInput_{};
  bool touched_ = false;
};

// The line the kiosk writes (after "tollaven: ") when it starts over, e.g.
// "idle for 60 s: showing http://intranet/board again"; `site` as the
// kiosk was given it, without its password.
std::string IdleResetLine(std::chrono::seconds idle, const std::string& site);

}  // namespace tollaven
