// SPDX-License-Identifier: MIT
#include "platform/gtk/policy/PublicScreenPolicy.h"

#include <utility>

#include "platform/gtk/policy/ContextMenuPolicy.h"
#include "platform/gtk/policy/MediaAutoplay.h"

namespace tollaven {

// What the kiosk does with each thing a page asks of the machine; the
// header says why.
const PublicScreenPolicy::Row PublicScreenPolicy::kRows[] = {
    {Source::View, "run-file-chooser", G_CALLBACK(RefuseFileChooser)},
    {Source::Context, "download-started", G_CALLBACK(RefuseDownload)},
    {Source::View, "print", G_CALLBACK(PrintWithoutDialog)},
    {Source::View, "context-menu", G_CALLBACK(KeepOnlyEditing)},
    {Source::View, "create", G_CALLBACK(OpenInThisView)},
    {Source::View, "script-dialog", G_CALLBACK(BoundScriptDialog)},
    {Source::Events, nullptr, G_CALLBACK(RefuseDropFromOutside)},
};

namespace {

constexpr const char* kBlankPage = "about:blank";

}  // namespace

PublicScreenPolicy::PublicScreenPolicy(WebKitWebView* view, BrowserEvents& events, std::chrono::seconds dialogBound,
                                       ShownPage shownPage)
    : view_(view),
      events_(events),
      shownPage_(std::move(shownPage)),
      printing_([this](const Refusal& refusal) { events_.OnRefused(refusal); }),
      dialogBound_(view, dialogBound) {
  for (const Row& row : kRows) {
    switch (row.source) {
      case Source::View:
        g_signal_connect(view_, row.signal, row.handler, this);
        break;
      case Source::Context:
        g_signal_connect(webkit_web_view_get_context(view_), row.signal, row.handler, this);
        break;
      case Source::Events: {
        const auto handler = reinterpret_cast<gboolean (*)(GdkEvent*, gpointer)>(row.handler);
        filters_.push_back(
            std::make_unique<EventFilter>([this, handler](GdkEvent* event) { return handler(event, this) != FALSE; }));
        break;
      }
    }
  }
}

WebKitWebsitePolicies* PublicScreenPolicy::NewWebsitePolicies() { return NewMediaAutoplayPolicies(); }

void PublicScreenPolicy::LeaveForNextVisitor(bool leaving) {
  leaving_ = leaving;
  if (leaving_) dialogBound_.AnswerNow();
}

// The page sees the chooser dismissed, as if the visitor had closed it.
gboolean PublicScreenPolicy::RefuseFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self) {
  auto* policy = static_cast<PublicScreenPolicy*>(self);
  webkit_file_chooser_request_cancel(request);
  policy->events_.OnRefused({PageRequest::FileChooser, policy->shownPage_(), {}});
  return TRUE;
}

// Cancelled as it starts: the file's place is not yet chosen, so nothing
// is created.
void PublicScreenPolicy::RefuseDownload(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* policy = static_cast<PublicScreenPolicy*>(self);
  const gchar* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  webkit_download_cancel(download);
  policy->events_.OnRefused({PageRequest::Download, policy->shownPage_(), uri != nullptr ? uri : ""});
}

gboolean PublicScreenPolicy::PrintWithoutDialog(WebKitWebView*, WebKitPrintOperation* operation, gpointer self) {
  auto* policy = static_cast<PublicScreenPolicy*>(self);
  policy->printing_.Print(operation, policy->shownPage_());
  return TRUE;
}

gboolean PublicScreenPolicy::KeepOnlyEditing(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                             gpointer) {
  return TrimContextMenu(menu) ? FALSE : TRUE;
}

GtkWidget* PublicScreenPolicy::OpenInThisView(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
  auto* policy = static_cast<PublicScreenPolicy*>(self);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = webkit_uri_request_get_uri(request);
  // A window with no address is one its opener would write into; shown
  // here it would blank the page.
  if (uri == nullptr || *uri == '\0' || g_strcmp0(uri, kBlankPage) == 0) {
    policy->events_.OnRefused({PageRequest::NewWindow, policy->shownPage_(), uri != nullptr ? uri : ""});
    return nullptr;
  }
  webkit_web_view_load_request(view, request);
  return nullptr;
}

gboolean PublicScreenPolicy::BoundScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  auto* policy = static_cast<PublicScreenPolicy*>(self);
  if (policy->leaving_) {
    // Answered as the handler returns: left unset, as Cancel.
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    }
    return TRUE;
  }
  ScriptDialogKind kind = ScriptDialogKind::Alert;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      kind = ScriptDialogKind::Confirm;
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      kind = ScriptDialogKind::Prompt;
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      kind = ScriptDialogKind::LeavePage;
      break;
  }
  const char* message = webkit_script_dialog_get_message(dialog);
  policy->events_.OnScriptDialog(
      {kind, policy->shownPage_(), message != nullptr ? message : "", policy->dialogBound_.bound()});
  policy->dialogBound_.Watch(dialog);
  // The engine shows it.
  return FALSE;
}

// A drag that started in this program (the page's own) has its source
// widget here; one from another program has none, and its events go no
// further. Its moves are answered "copy", so that a release over the
// window is a drop (answered "none", it would end as a drag leaving the
// window, and nothing could tell the two apart); the drop is then said and
// ended as done, with no data asked for. Done, not failed: GTK on Wayland
// tells the compositor nothing of a failed drop, and the other program
// would wait for its drag to end for good; as a copy, it deletes nothing.
// A source that offers no copy has its drag answered "none".
gboolean PublicScreenPolicy::RefuseDropFromOutside(GdkEvent* event, gpointer self) {
  const bool dragEvent = event->type == GDK_DRAG_ENTER || event->type == GDK_DRAG_LEAVE ||
                         event->type == GDK_DRAG_MOTION || event->type == GDK_DROP_START;
  if (!dragEvent || gtk_drag_get_source_widget(event->dnd.context) != nullptr) return FALSE;
  GdkDragContext* context = event->dnd.context;
  const bool copies = (gdk_drag_context_get_actions(context) & GDK_ACTION_COPY) != 0;
  if (event->type == GDK_DRAG_MOTION) {
    gdk_drag_status(context, copies ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), event->dnd.time);
  } else if (event->type == GDK_DROP_START) {
    gdk_drop_finish(context, copies ? TRUE : FALSE, event->dnd.time);
    auto* policy = static_cast<PublicScreenPolicy*>(self);
    policy->events_.OnRefused({PageRequest::Drop, policy->shownPage_(), {}});
  }
  return TRUE;
}

}  // namespace tollaven
