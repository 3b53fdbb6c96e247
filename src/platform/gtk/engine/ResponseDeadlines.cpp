// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/ResponseDeadlines.h"

#include <algorithm>
#include <utility>

namespace tollaven {

// Times each watched document until its resource signals a response, a failure or its finish, or
// until its timer runs out and the owner is told. Each of these ways, and Forget() too, leads
// through End(), which removes handlers, timer, reference and list entry together. The hold count
// decides whether waits have running timers.
ResponseDeadlines::ResponseDeadlines(std::chrono::seconds limit, Overdue overdue)
    : limit_(limit), overdue_(std::move(overdue)) {}

ResponseDeadlines::~ResponseDeadlines() { Forget(); }

void ResponseDeadlines::Watch(WebKitWebResource* resource, bool page) {
  Wait& wait = waits_.emplace_back(Wait{this, WEBKIT_WEB_RESOURCE(g_object_ref(resource)), page, {}, 0});
  // Swapped: the handler gets the wait first and ignores the signal's own arguments.
  wait.handlers[0] = g_signal_connect_swapped(resource, "notify::response", G_CALLBACK(OnEnded), &wait);
  wait.handlers[1] = g_signal_connect_swapped(resource, "failed", G_CALLBACK(OnEnded), &wait);
  wait.handlers[2] = g_signal_connect_swapped(resource, "finished", G_CALLBACK(OnEnded), &wait);
  // Under a hold the timer stays 0 until the last Release() starts it.
  if (holds_ == 0) Start(wait);
}

void ResponseDeadlines::Start(Wait& wait) {
  wait.timer = g_timeout_add_seconds(static_cast<guint>(limit_.count()), OnOverdue, &wait);
}

void ResponseDeadlines::Hold() {
  if (holds_++ > 0) return;
  for (Wait& wait : waits_) {
    if (wait.timer != 0) g_source_remove(wait.timer);
    wait.timer = 0;
  }
}

void ResponseDeadlines::Release() {
  // After two Hold() calls the first Release() takes the count from 2 to 1 and starts nothing; one
  // without a hold is ignored.
  if (holds_ == 0 || --holds_ > 0) return;
  // No timer is running here, as Hold() removed them and Watch() started none since, so no timer
  // id is overwritten.
  for (Wait& wait : waits_) Start(wait);
}

void ResponseDeadlines::Forget() {
  while (!waits_.empty()) End(waits_.begin());
}

std::list<ResponseDeadlines::Wait>::iterator ResponseDeadlines::Find(const Wait* wait) {
  return std::find_if(waits_.begin(), waits_.end(), [wait](const Wait& each) { return &each == wait; });
}

void ResponseDeadlines::End(std::list<Wait>::iterator wait) {
  for (const gulong handler : wait->handlers) g_signal_handler_disconnect(wait->resource, handler);
  if (wait->timer != 0) g_source_remove(wait->timer);
  g_object_unref(wait->resource);
  waits_.erase(wait);
}

void ResponseDeadlines::OnEnded(gpointer wait) {
  auto* owner = static_cast<Wait*>(wait)->owner;
  owner->End(owner->Find(static_cast<Wait*>(wait)));
}

gboolean ResponseDeadlines::OnOverdue(gpointer wait) {
  auto* owner = static_cast<Wait*>(wait)->owner;
  const auto found = owner->Find(static_cast<Wait*>(wait));
  found->timer = 0;  // this source ends by returning G_SOURCE_REMOVE
  // Copied, since End() drops the resource and erases the wait.
  const std::string uri = webkit_web_resource_get_uri(found->resource);
  const bool page = found->page;
  // Ended before the callback, which may itself end or add waits, for instance by stopping the
  // load.
  owner->End(found);
  owner->overdue_(uri, page);
  return G_SOURCE_REMOVE;
}

}  // namespace tollaven
