// SPDX-License-Identifier: MIT
/* The floor: the least a kiosk on WebKitGTK can be. One undecorated
 * 1280x1024 GTK 3 window holding one WebKitGTK view on the given address.
 *
 *   floor URL [never] [fullscreen] [sandbox]
 *
 * With no option it keeps WebKit's defaults. The options are the kiosk's
 * own engine settings, so that its start can be set beside the least a
 * kiosk with those settings costs: "never" turns accelerated compositing
 * off by the view's policy, "fullscreen" asks for a full-screen window (on
 * Wayland the compositor then sizes it to the output), "sandbox" runs the
 * page process in the engine's sandbox, with the compositor's socket in it. Settings the kiosk makes through
 * the environment (WEBKIT_DISABLE_COMPOSITING_MODE, GDK_RENDERING, ...)
 * are given to the floor in its environment. */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static gboolean HasOption(int argc, char** argv, const char* option) {
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], option) == 0) return TRUE;
  }
  return FALSE;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    g_printerr("usage: floor URL [never] [fullscreen] [sandbox]\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  if (HasOption(argc, argv, "sandbox")) {
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    // The engine gives the page process the compositor's socket by its name
    // in XDG_RUNTIME_DIR only, not by the path WAYLAND_DISPLAY may hold.
    const char* socket = g_getenv("WAYLAND_DISPLAY");
    if (socket != NULL && socket[0] == '/') webkit_web_context_add_path_to_sandbox(context, socket, FALSE);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Floor");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 1024);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  if (HasOption(argc, argv, "fullscreen")) gtk_window_fullscreen(GTK_WINDOW(window));
  GtkWidget* view = webkit_web_view_new();
  if (HasOption(argc, argv, "never")) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
