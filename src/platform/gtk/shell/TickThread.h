// SPDX-License-Identifier: MIT
#pragma once

// The window's 1 ms timer, ticking on a thread of its own.
// Waking the GTK main loop a thousand times a second costs about 20 us a
// wake (GLib walks the browser's many sources, GDK polls its X connection);
// a bare thread wakes for under half that. Each tick asks `due` (which must
// be safe to call from this thread); when it answers true, `act` runs on the
// main loop, once until it has run.
// Implemented: absolute 1 ms deadlines on CLOCK_MONOTONIC, so the rate does
// not drift; ticks from construction on.
// Not yet: stopping early (the program ends with _exit, and so does this).

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <thread>

namespace tollaven {

class TickThread {
 public:
  TickThread(std::function<bool()> due, std::function<void()> act);
  ~TickThread();
  TickThread(const TickThread&) = delete;
  TickThread& operator=(const TickThread&) = delete;

 private:
  void Run();
  static gboolean RunAct(gpointer self);

  std::function<bool()> due_;
  std::function<void()> act_;
  std::atomic<bool> posted_{false};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tollaven
