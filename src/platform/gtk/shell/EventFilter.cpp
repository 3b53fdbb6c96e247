// SPDX-License-Identifier: MIT
#include "platform/gtk/shell/EventFilter.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tollaven {
namespace {

std::vector<EventFilter*>& Filters() {
  static std::vector<EventFilter*> filters;
  return filters;
}

// GTK's own handler, as gtk_init installs it.
void ToGtk(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

}  // namespace

EventFilter::EventFilter(Filter filter) : filter_(std::move(filter)) {
  if (Filters().empty()) gdk_event_handler_set(Dispatch, nullptr, nullptr);
  Filters().push_back(this);
}

EventFilter::~EventFilter() {
  std::erase(Filters(), this);
  if (Filters().empty()) gdk_event_handler_set(ToGtk, nullptr, nullptr);
}

void EventFilter::Dispatch(GdkEvent* event, gpointer) {
  // A copy: a filter may add or remove filters.
  const std::vector<EventFilter*> filters = Filters();
  for (EventFilter* filter : filters) {
    if (std::find(Filters().begin(), Filters().end(), filter) == Filters().end()) continue;
    if (filter->filter_(event)) return;
  }
  gtk_main_do_event(event);
}

}  // namespace tollaven
