// SPDX-License-Identifier: MIT
#include "platform/gtk/shell/DisplayNews.h"

#include <vector>

namespace tollaven {

void TakeInDisplayNews(GdkDisplay* display) {
  gdk_display_sync(display);
  // Asking GDK for an event makes it read what it has received; the events
  // go back to the end of the queue in the order they came.
  std::vector<GdkEvent*> queued;
  while (GdkEvent* event = gdk_display_get_event(display)) queued.push_back(event);
  for (GdkEvent* event : queued) {
    gdk_display_put_event(display, event);
    gdk_event_free(event);
  }
}

}  // namespace tollaven
