// SPDX-License-Identifier: MIT
#include "platform/gtk/policy/ScriptDialogBound.h"

namespace tollaven {
namespace {

// The engine shows a script dialog as a widget of this type inside the view
// (WebKitGTK 2.50 on GTK 3); answering the dialog through the API lets the
// page go on but leaves that widget up, so it is removed as its own Cancel
// button would remove it.
constexpr const char* kEngineDialogType = "WebKitScriptDialogImpl";

void CollectEngineDialog(GtkWidget* child, gpointer found) {
  const GType type = g_type_from_name(kEngineDialogType);
  if (type != 0 && G_TYPE_CHECK_INSTANCE_TYPE(child, type)) *static_cast<GtkWidget**>(found) = child;
}

}  // namespace

ScriptDialogBound::ScriptDialogBound(WebKitWebView* view, std::chrono::seconds bound) : view_(view), bound_(bound) {}

ScriptDialogBound::~ScriptDialogBound() { Forget(); }

void ScriptDialogBound::Watch(WebKitScriptDialog* dialog) {
  // The engine shows one dialog at a time: an earlier one was answered.
  Forget();
  dialog_ = webkit_script_dialog_ref(dialog);
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(bound_).count();
  timer_ = g_timeout_add(static_cast<guint>(milliseconds), OnBoundPassed, this);
}

void ScriptDialogBound::Forget() {
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
  if (dialog_ != nullptr) webkit_script_dialog_unref(dialog_);
  dialog_ = nullptr;
}

void ScriptDialogBound::AnswerNow() {
  if (dialog_ == nullptr) return;
  // Nothing set on the dialog: it answers as Cancel. A dialog answered
  // already ignores this.
  webkit_script_dialog_close(dialog_);
  GtkWidget* shown = nullptr;
  gtk_container_forall(GTK_CONTAINER(view_), CollectEngineDialog, &shown);
  if (shown != nullptr) gtk_widget_destroy(shown);
  Forget();
}

gboolean ScriptDialogBound::OnBoundPassed(gpointer self) {
  auto* bound = static_cast<ScriptDialogBound*>(self);
  bound->timer_ = 0;
  bound->AnswerNow();
  return G_SOURCE_REMOVE;
}

}  // namespace tollaven
