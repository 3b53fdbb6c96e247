// SPDX-License-Identifier: MIT
#pragma once

// A bound on how long a script dialog (alert, confirm, prompt, leave-page
// question) may hold the page: its scripts (clocks, reload timers,
// slideshows) wait while it shows, and an unattended screen has nobody to
// answer it.
// Implemented: the engine's own dialog shows over the page as always; once
// the bound has passed unanswered, the dialog is answered as its Cancel
// (an alert closed, a confirm false, a prompt no text, the page stays) and
// taken off the screen. An answer before the bound ends the wait.
// Not yet: a dialog of a page process other than the page's (the engine
// shows one dialog at a time in any case).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>

namespace tollaven {

class ScriptDialogBound {
 public:
  ScriptDialogBound(WebKitWebView* view, std::chrono::seconds bound);
  ~ScriptDialogBound();
  ScriptDialogBound(const ScriptDialogBound&) = delete;
  ScriptDialogBound& operator=(const ScriptDialogBound&) = delete;

  std::chrono::seconds bound() const { return bound_; }
  // From the view's script-dialog signal, before the engine shows `dialog`.
  void Watch(WebKitScriptDialog* dialog);
  // Answers the dialog being timed, if any, as its Cancel now, as the
  // bound's passing would.
  void AnswerNow();

 private:
  void Forget();
  static gboolean OnBoundPassed(gpointer self);

  WebKitWebView* view_;
  std::chrono::seconds bound_;
  WebKitScriptDialog* dialog_ = nullptr;  // the dialog being timed, held
  guint timer_ = 0;
};

}  // namespace tollaven
