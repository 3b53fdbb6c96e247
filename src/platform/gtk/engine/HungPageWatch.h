// SPDX-License-Identifier: MIT
#pragma once

// Ends a page that stopped answering. A page whose script never returns
// freezes the screen for good: the page process holds a core, nothing on the
// screen moves, clicks do nothing, and only a restart brings it back.
// Implemented: from the first document on, one question a second, one at a
// time, to the page's process: a script that only returns, run in a script
// world of the kiosk's own (the page never sees it), which the process
// answers between two of the page's tasks; the engine's own word that its
// page process stopped answering (input unanswered for a few seconds)
// counts too. `hung` runs once when the page has not answered for the bound
// (PageSilence); a script dialog, which holds the page's scripts, holds the
// count for as long as its own bound lets it show.
// Not yet: a frame shown by a page process of its own (the engine keeps a
// page's frames in its one process here).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>

#include "window/PageSilence.h"

namespace tollaven {

class HungPageWatch {
 public:
  HungPageWatch(WebKitWebView* view, std::chrono::seconds bound, std::function<void()> hung);
  ~HungPageWatch();
  HungPageWatch(const HungPageWatch&) = delete;
  HungPageWatch& operator=(const HungPageWatch&) = delete;

  // A document has come; the watch starts with the first.
  void DocumentCommitted();
  // A script dialog shows, for at most `bound`.
  void DialogShown(std::chrono::seconds bound);
  // The engine says its page process stopped answering input.
  void EngineSaysUnresponsive();

 private:
  struct Question {
    HungPageWatch* watch;
    unsigned document;
  };

  void Ask();

  static gboolean OnTick(gpointer self);
  static gboolean OnDialogBoundPassed(gpointer self);
  static void OnAnswer(GObject* view, GAsyncResult* result, gpointer question);

  WebKitWebView* view_;
  PageSilence silence_;
  std::function<void()> hung_;
  guint tick_ = 0;
  guint dialogTimer_ = 0;
  unsigned document_ = 0;  // documents so far: an answer from an earlier one is not the page's
  bool asking_ = false;
};

}  // namespace tollaven
