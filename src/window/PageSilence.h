// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>

namespace tollaven {

// How long the page has not answered. The kiosk asks the page's process a
// question now and then, which it answers between two of the page's own
// tasks, and the engine says when its process stops answering input; a page
// whose script never returns answers nothing. A busy page answers late, so
// only a silence as long as the bound counts. While the page waits for a
// script dialog its silence does not count: the dialog's own bound ends it.
class PageSilence {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PageSilence(std::chrono::milliseconds bound) : bound_(bound) {}

  // A question went out at `at`; the silence counts from the first one unanswered.
  void Asked(Clock::time_point at);
  // The engine says its page process stopped answering.
  void EngineSaysUnresponsive(Clock::time_point at);
  // The page answered (a question, or the engine says it answers again): no
  // silence, and no dialog holds it any more.
  void Answered();
  // A script dialog holds the page until Release(), or its next answer.
  void Hold();
  void Release(Clock::time_point at);
  // A new document: questions asked of the old one no longer count.
  void Forget();

  bool Hung(Clock::time_point now) const;

 private:
  std::chrono::milliseconds bound_;
  std::optional<Clock::time_point> silentSince_;
  bool held_ = false;
};

}  // namespace tollaven
