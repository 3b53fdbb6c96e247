// SPDX-License-Identifier: MIT
#pragma once

// What the kiosk refuses or changes of what a page asks, because the screen
// is public and nobody attends it: it opens none of the machine's files to
// a visitor or a page, shows nothing that only a person could close, and
// starts its media by itself. One row each, in the table at the top of
// PublicScreenPolicy.cpp, where every signal of these is connected:
//
//   asked for                 the kiosk                                    why
//   a file chooser            cancels it; the page sees it dismissed       it browses the machine's files
//   a download (an            cancels it before a byte is written          nothing of a page reaches the disk
//   attachment, <a download>,
//   the PDF viewer's save)
//   a print                   prints on the default printer, no dialog     the dialog's "Print to File"
//                             (SilentPrinting)                             browses the file system
//   the context menu          keeps only editing (ContextMenuPolicy)       the rest navigates, saves, inspects
//   a new window (target=     loads its address in this view and makes     a second window would cover the
//   _blank, window.open())    none (window.open() gives null, as for a     page for good, and one without an
//                             blocked pop-up); one without an address      address blanks it
//                             is refused
//   a script dialog           shows it, tells it, answers Cancel once      nobody may be there to answer
//                             its bound has passed (ScriptDialogBound)
//   media that plays itself   plays, with its sound (MediaAutoplay, set    nobody is there to click
//                             when the view is made)
//   a drop from another       refuses it: the page sees no drag, the view  a file dragged in would be shown,
//   window (a file, an        does not navigate; a drag that starts in     or sent by an upload form
//   address, text)            the page drops as before
//   a script dialog, or to    while the kiosk starts over for the next     the next visitor is not to find
//   stay, as the kiosk        visitor: answered at once, as Cancel; the    the last one's dialog, nor the
//   starts over               page lets itself be left                     last one's page kept
//
// Each refusal, and each dialog, is told to the window (BrowserEvents),
// which writes one line for it on standard error.
// Not yet: a per-site choice of any of these; a drag from another program
// that offers only a move is answered as no place to drop, so its release
// drops nothing and writes no line.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/policy/ScriptDialogBound.h"
#include "platform/gtk/policy/SilentPrinting.h"
#include "platform/gtk/shell/EventFilter.h"
#include "window/BrowserView.h"

namespace tollaven {

class PublicScreenPolicy {
 public:
  // The address the view shows, for the lines of what a page asked.
  using ShownPage = std::function<std::string()>;

  // Connects every row's signal on `view` and its context; `view` must
  // outlive this. `dialogBound`: how long a script dialog may wait.
  PublicScreenPolicy(WebKitWebView* view, BrowserEvents& events, std::chrono::seconds dialogBound, ShownPage shownPage);
  PublicScreenPolicy(const PublicScreenPolicy&) = delete;
  PublicScreenPolicy& operator=(const PublicScreenPolicy&) = delete;

  // The view's own policies, for creating it: media that plays by itself.
  static WebKitWebsitePolicies* NewWebsitePolicies();

  // While the kiosk leaves the page for the next visitor (`leaving`), until
  // the next page has come: a script dialog shown is answered as its
  // Cancel at once, and so is any that comes meanwhile, but the page's
  // question whether to leave it, which lets it go: the next visitor is not
  // to find the last one's dialog, nor the last one's page kept.
  void LeaveForNextVisitor(bool leaving);

 private:
  static gboolean RefuseFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer self);
  static void RefuseDownload(WebKitWebContext* context, WebKitDownload* download, gpointer self);
  static gboolean PrintWithoutDialog(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
  static gboolean KeepOnlyEditing(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                  WebKitHitTestResult* hit, gpointer self);
  static GtkWidget* OpenInThisView(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean BoundScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static gboolean RefuseDropFromOutside(GdkEvent* event, gpointer self);

  // Where the request arrives: a signal of the view, or of its context
  // (every download of the view's pages starts there, whatever asked for
  // it), or among all of GDK's events, before GTK hands them on (a drag's
  // events reach the view with no signal that could come before the
  // engine's own handlers): an EventFilter, whose handler answers whether
  // it took the event.
  enum class Source { View, Context, Events };
  struct Row {
    Source source;
    const char* signal;  // nullptr for Events
    GCallback handler;
  };
  static const Row kRows[];

  WebKitWebView* view_;
  BrowserEvents& events_;
  ShownPage shownPage_;
  SilentPrinting printing_;
  ScriptDialogBound dialogBound_;
  std::vector<std::unique_ptr<EventFilter>> filters_;
  bool leaving_ = false;
};

}  // namespace tollaven
