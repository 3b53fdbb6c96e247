// SPDX-License-Identifier: MIT
#pragma once

// GDK's event handler, shared. GDK calls one handler for every event of the
// process, before GTK hands it to any window or widget; each EventFilter
// sees every event there, in the order they were made, and one that takes
// an event keeps it from the later filters and from GTK.
// Implemented: filters added and removed at any time on the main thread;
// GTK's own handling is back once the last one is gone.
// Not yet: nothing known.

#include <gtk/gtk.h>

#include <functional>

namespace tollaven {

class EventFilter {
 public:
  // True when the event was taken and must go no further.
  using Filter = std::function<bool(GdkEvent* event)>;

  // Sees every event for the object's life.
  explicit EventFilter(Filter filter);
  ~EventFilter();
  EventFilter(const EventFilter&) = delete;
  EventFilter& operator=(const EventFilter&) = delete;

 private:
  static void Dispatch(GdkEvent* event, gpointer);

  Filter filter_;
};

}  // namespace tollaven
