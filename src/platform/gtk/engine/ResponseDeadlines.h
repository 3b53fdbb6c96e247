// SPDX-License-Identifier: MIT
#pragma once

// A bounded wait for each document's response. WebKitGTK (API 4.1) has no
// request timeout of its own: a server that accepts the connection and never
// answers leaves the load pending for good.
// Implemented: a count from the start of a document load (the page's or a
// frame's, as the caller picks them) to its response; it also ends when the
// load fails or finishes, or when Forget() drops every count (a new page has
// replaced the old one). A count that runs out calls `overdue` once, with the
// document's address and whether it is the page's own. Hold() stops every count, those started meanwhile
// too, until as many Release() calls: each then starts again in full.
// Not yet: a bound for the body once the response has come.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <list>
#include <string>

namespace tollaven {

class ResponseDeadlines {
 public:
  using Overdue = std::function<void(const std::string& uri, bool page)>;

  ResponseDeadlines(std::chrono::seconds limit, Overdue overdue);
  ~ResponseDeadlines();
  ResponseDeadlines(const ResponseDeadlines&) = delete;
  ResponseDeadlines& operator=(const ResponseDeadlines&) = delete;

  // `page`: the page's own document, not a frame's.
  void Watch(WebKitWebResource* resource, bool page);
  void Forget();
  void Hold();
  void Release();

 private:
  struct Wait {
    ResponseDeadlines* owner;
    WebKitWebResource* resource;
    bool page;
    gulong handlers[3];
    guint timer;
  };

  void Start(Wait& wait);
  void End(std::list<Wait>::iterator wait);
  std::list<Wait>::iterator Find(const Wait* wait);

  // The response came, or the load failed or finished.
  static void OnEnded(gpointer wait);
  static gboolean OnOverdue(gpointer wait);

  std::chrono::seconds limit_;
  Overdue overdue_;
  std::list<Wait> waits_;  // stable addresses: each is its signal handlers' data
  int holds_ = 0;
};

}  // namespace tollaven
