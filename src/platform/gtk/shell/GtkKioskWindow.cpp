// SPDX-License-Identifier: MIT
#include "platform/gtk/shell/GtkKioskWindow.h"

#include <glib-unix.h>

#include <csignal>
#include <utility>

namespace tollaven {
namespace {

constexpr const char* kCaption = "Brisund";
// A compositor still rebuilding its outputs can leave a window where it was
// (seen on Mutter: asked for full screen on a primary that came back, just
// after the kiosk asked for the site's mode on it, the window stayed on the
// other monitor), so a window placed on a display change is placed again
// once the display has been still this long.
constexpr guint kStillMilliseconds = 300;

}  // namespace

GtkKioskWindow::GtkKioskWindow(KioskServices services, WindowBackend backend, KeepAwakeFor keepAwake,
                               const PageSettings& pageSettings)
    : window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      backend_(std::move(backend)),
      keepAwake_(keepAwake),
      browser_(window_, kiosk_, pageSettings),
      keys_(window_, backend_.escapeHeldOnFocus),
      kiosk_(std::move(services), browser_, *this, keys_),
      stopSignals_{{{this, SIGTERM}, {this, SIGINT}, {this, SIGHUP}}},
      idleReset_(pageSettings.idleReset) {
  gtk_window_set_title(window_, kCaption);
  gtk_window_set_decorated(window_, FALSE);
  ConnectSignals();
  // The timer ticks from the window's creation on, before start-up runs.
  tick_ = std::make_unique<TickThread>([this] { return keys_.EscapeDown(); }, [this] { kiosk_.OnTick(); });
}

GtkKioskWindow::~GtkKioskWindow() {
  if (still_ != 0) g_source_remove(still_);
}

void GtkKioskWindow::ConnectSignals() {
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(OnMap), this);
  GdkScreen* screen = gtk_window_get_screen(window_);
  g_signal_connect(screen, "size-changed", G_CALLBACK(OnScreenChanged), this);
  g_signal_connect(screen, "monitors-changed", G_CALLBACK(OnScreenChanged), this);
  for (StopSignal& signal : stopSignals_) g_unix_signal_add(signal.number, OnStopSignal, &signal);
}

void GtkKioskWindow::Run() {
  kiosk_.OnLoad();
  // After start-up: the usage box closes by its own keys.
  if (idleReset_.count() > 0) {
    idle_ = std::make_unique<IdleWatch>(idleReset_, [this](std::chrono::seconds idle) { kiosk_.OnIdle(idle); });
  }
  input_ = std::make_unique<VisitorInput>(VisitorInput::Handlers{[this](Key key) { return kiosk_.OnKeyDown(key); },
                                                                 [this] {
                                                                   if (idle_) idle_->OnInput();
                                                                 }});
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_main();
}

void GtkKioskWindow::Maximize() {
  FullScreen(PrimaryCorner());
  // Before the window is first shown the compositor places it as it maps.
  if (gtk_widget_get_mapped(GTK_WIDGET(window_))) PlaceAgainOnceStill();
}

void GtkKioskWindow::PlaceAgainOnceStill() {
  if (still_ != 0) g_source_remove(still_);
  still_ = g_timeout_add(kStillMilliseconds, OnDisplayStill, this);
}

gboolean GtkKioskWindow::OnDisplayStill(gpointer self) {
  auto* window = static_cast<GtkKioskWindow*>(self);
  window->still_ = 0;
  const auto corner = window->PrimaryCorner();
  if (!corner || window->MonitorAt(corner)) window->FullScreen(corner);
  return G_SOURCE_REMOVE;
}

std::optional<std::pair<int, int>> GtkKioskWindow::PrimaryCorner() const {
  return backend_.primaryAt ? backend_.primaryAt() : std::nullopt;
}

void GtkKioskWindow::FullScreen(const std::optional<std::pair<int, int>>& primaryCorner) {
  // A frameless maximized window covers the whole monitor, taskbar included,
  // where the kiosk came from; window managers and compositors here give
  // that only to a full-screen window.
  const auto primary = MonitorAt(primaryCorner);
  StartAtMonitorSize(primary);
  if (primary) {
    gtk_window_fullscreen_on_monitor(window_, gtk_window_get_screen(window_), *primary);
    awaitingPrimary_ = false;
    return;
  }
  // The compositor names a primary GDK does not know yet (a monitor that
  // came back is announced to the window after): the next change of the
  // monitors puts the window there.
  awaitingPrimary_ = primaryCorner.has_value();
  gtk_window_fullscreen(window_);
  CoverPrimaryMonitor();
}

std::optional<int> GtkKioskWindow::MonitorAt(const std::optional<std::pair<int, int>>& corner) const {
  if (!corner) return std::nullopt;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    if (area.x == corner->first && area.y == corner->second) return i;
  }
  return std::nullopt;
}

void GtkKioskWindow::StartAtMonitorSize(std::optional<int> primary) {
  // On X11 the window sizes itself (CoverPrimaryMonitor).
  if (!backend_.compositorPlaces) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkMonitor* monitor = primary ? gdk_display_get_monitor(display, *primary) : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  gtk_window_set_default_size(window_, area.width, area.height);
}

void GtkKioskWindow::CoverPrimaryMonitor() {
  // The compositor sizes a full-screen toplevel itself.
  if (backend_.compositorPlaces) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  gtk_window_move(window_, area.x, area.y);
  gtk_window_resize(window_, area.width, area.height);
}

gboolean GtkKioskWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkKioskWindow*>(self)->kiosk_.OnCloseRequest();
  return TRUE;
}

gboolean GtkKioskWindow::OnMap(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkKioskWindow*>(self);
  // On Wayland the compositor focuses a new toplevel; there, presenting a
  // mapped window maps it again, and would loop.
  if (!window->backend_.compositorPlaces) gtk_window_present(window->window_);
  if (GtkWidget* view = window->browser_.widget()) gtk_widget_grab_focus(view);
  if (!window->awake_ && window->keepAwake_ != nullptr) window->awake_ = window->keepAwake_(window->window_);
  return FALSE;
}

void GtkKioskWindow::OnScreenChanged(GdkScreen*, gpointer self) {
  auto* window = static_cast<GtkKioskWindow*>(self);
  window->kiosk_.OnDisplayChanged();
  if (window->awaitingPrimary_) {
    const auto corner = window->PrimaryCorner();
    if (window->MonitorAt(corner)) {
      window->FullScreen(corner);
      window->PlaceAgainOnceStill();
    }
  }
  window->CoverPrimaryMonitor();
  // The display is still changing: the window waits for the end of it.
  if (window->still_ != 0) window->PlaceAgainOnceStill();
}

gboolean GtkKioskWindow::OnStopSignal(gpointer signal) {
  const auto* stop = static_cast<StopSignal*>(signal);
  stop->window->kiosk_.OnStopSignal(stop->number);
  return G_SOURCE_CONTINUE;
}

}  // namespace tollaven
