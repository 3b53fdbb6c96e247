// SPDX-License-Identifier: MIT
// Another program's drag source, as a file manager's is: a 200x200 window
// titled "drag source" (placed at the top left where the windowing system
// lets a client place itself) whose whole area drags `address` as a file
// list (text/uri-list) and as text. Prints "mapped" once it is shown, and
// "pressed", "drag began" and "drag ended" as a drag from it goes on.
//   tollaven_test_drag_source ADDRESS
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

enum Target : guint { kUriList, kText };

std::string address;

void Say(const char* what) {
  std::puts(what);
  std::fflush(stdout);
}

gboolean Mapped(GtkWidget*, GdkEvent*, gpointer) {
  Say("mapped");
  return FALSE;
}

void GiveData(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint, gpointer) {
  if (info == kUriList) {
    gchar* uris[] = {const_cast<gchar*>(address.c_str()), nullptr};
    gtk_selection_data_set_uris(data, uris);
  } else {
    gtk_selection_data_set_text(data, address.c_str(), -1);
  }
}

void Began(GtkWidget*, GdkDragContext*, gpointer) { Say("drag began"); }
void Ended(GtkWidget*, GdkDragContext*, gpointer) { Say("drag ended"); }
gboolean Pressed(GtkWidget*, GdkEvent*, gpointer) {
  Say("pressed");
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ADDRESS\n", argv[0]);
    return 2;
  }
  address = argv[1];
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, "drag source");
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_default_size(window, 200, 200);
  gtk_window_move(window, 0, 0);
  GtkWidget* area = gtk_event_box_new();
  const GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, kUriList},
                                    {const_cast<gchar*>("text/plain;charset=utf-8"), 0, kText},
                                    {const_cast<gchar*>("UTF8_STRING"), 0, kText}};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, targets, G_N_ELEMENTS(targets),
                      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  g_signal_connect(area, "drag-data-get", G_CALLBACK(GiveData), nullptr);
  g_signal_connect(area, "drag-begin", G_CALLBACK(Began), nullptr);
  g_signal_connect(area, "drag-end", G_CALLBACK(Ended), nullptr);
  g_signal_connect(area, "button-press-event", G_CALLBACK(Pressed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), area);
  g_signal_connect(window, "map-event", G_CALLBACK(Mapped), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_main();
  return 0;
}
