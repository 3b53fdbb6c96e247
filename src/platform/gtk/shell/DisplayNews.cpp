// SPDX-License-Identifier: MIT
#include "platform/gtk/shell/DisplayNews.h"

#include <utility>
#include <vector>

namespace tollaven {
namespace {

// The main thread's alone: the display modes are changed on it.
bool expected = false;

}  // namespace

void DisplayNewsExpected() { expected = true; }

void TakeInDisplayNews(GdkDisplay* display) {
  if (!std::exchange(expected, false)) return;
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
