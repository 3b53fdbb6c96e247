// SPDX-License-Identifier: MIT
#include "platform/gtk/shell/GtkMessageBox.h"

#include <gtk/gtk.h>

#include "startup/Text.h"

namespace tollaven {
namespace {

// Show blocks in a main loop of its own until the dialog is answered, and OnMap asks for the focus
// once the dialog is on screen.
gboolean OnMap(GtkWidget* dialog, GdkEvent*, gpointer) {
  gtk_window_present(GTK_WINDOW(dialog));
  return FALSE;
}

}  // namespace

void GtkMessageBox::Show(const std::string& text, const std::string& caption) {
  const std::string shown = ToUtf8(ReplaceAll(FromUtf8(text), U"\r\n", U"\n"));
  // Passed through "%s", so a percent sign in the text is shown, not read as a format.
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s", shown.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  g_signal_connect(dialog, "map-event", G_CALLBACK(OnMap), nullptr);
  // Returns on any response, closing included, and leaves the dialog for the caller to destroy.
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace tollaven
