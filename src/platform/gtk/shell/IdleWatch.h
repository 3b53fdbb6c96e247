// SPDX-License-Identifier: MIT
#pragma once

// The idle reset's clock on the GTK main loop: every input of a visitor
// (VisitorInput's activity) is told to the core's IdleClock, and one timer
// waits for the clock's deadline; when it comes, `startOver` runs.
// Implemented: one GLib timeout at a time, for the clock's deadline, set
// again when input moved the deadline on meanwhile (input itself only
// notes the time, however often it comes); nothing runs while nobody
// touches the page.
// Not yet: time the machine spends suspended, which neither clock counts.

#include <gtk/gtk.h>

#include <chrono>
#include <functional>

#include "window/IdleReset.h"

namespace tollaven {

class IdleWatch {
 public:
  IdleWatch(std::chrono::seconds after, std::function<void(std::chrono::seconds idle)> startOver);
  ~IdleWatch();
  IdleWatch(const IdleWatch&) = delete;
  IdleWatch& operator=(const IdleWatch&) = delete;

  void OnInput();

 private:
  void Arm();
  static gboolean OnDeadline(gpointer self);

  IdleClock clock_;
  std::function<void(std::chrono::seconds)> startOver_;
  guint timer_ = 0;
};

}  // namespace tollaven
