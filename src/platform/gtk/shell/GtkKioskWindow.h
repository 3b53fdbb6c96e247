// SPDX-License-Identifier: MIT
#pragma once

// The kiosk window on GTK 3.
// Implemented:
//  - one undecorated top-level window titled "Brisund", whose only child is
//    the browser (put there when start-up navigates, see
//    DeferredBrowserView), so the browser always fills it;
//  - maximize as the full-screen window state (_NET_WM_STATE_FULLSCREEN on
//    X11), which window managers keep above their panels and bars, where a
//    maximized window leaves them showing; and also cover the primary
//    monitor and take the keyboard focus, because with no window manager no
//    one honours that state; the window follows the monitor when the display
//    mode changes;
//  - key presses seen before any of the program's windows gets them (the
//    page, its script dialog and the page's popups, such as its editing
//    menu, alike: see VisitorInput) once start-up has run, the 1 ms timer
//    from creation on (on its own thread, see TickThread), the close
//    request, and SIGTERM, SIGINT and SIGHUP, all handed to the window
//    logic on the main loop.
//  - on Wayland (WindowBackend::compositorPlaces) the compositor places and
//    sizes the full-screen toplevel over the output, also after a switch, so
//    the window neither places itself nor asks to be presented; where the
//    backend knows the primary monitor's place in the layout (GDK cannot on
//    Wayland), the window asks to be full screen on the monitor there;
//  - the key state is the window's own (WindowKeyState), with the backend's
//    query for a key already held when the focus arrives;
//  - the display kept awake (the backend's KeepAwake) from the window's
//    first map on, for the window's whole life;
//  - the idle reset, when the operator asks for it: every input a visitor
//    gives any of the program's windows (VisitorInput) counts, and the
//    window logic starts over once the time has passed (IdleWatch).
// Not yet: more than one monitor of a changed size (the primary one is covered).

#include <gtk/gtk.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "display/KeepAwake.h"
#include "platform/gtk/engine/DeferredBrowserView.h"
#include "platform/gtk/keys/VisitorInput.h"
#include "platform/gtk/keys/WindowKeyState.h"
#include "platform/gtk/shell/IdleWatch.h"
#include "platform/gtk/shell/TickThread.h"
#include "window/KioskWindow.h"
#include "window/WindowHost.h"

namespace tollaven {

// What the display backend decides about the window.
struct WindowBackend {
  // Whether Escape is already held when the window gains the focus; empty
  // where no client can know (Wayland).
  EscapeHeldQuery escapeHeldOnFocus;
  // The compositor alone places the full-screen window (Wayland); on X11 the
  // window also places itself over the monitor, for when no window manager runs.
  bool compositorPlaces = false;
  // Where the primary monitor's top left corner is in the layout, for
  // backends that know it where GDK does not; empty, or nullopt, elsewhere.
  std::function<std::optional<std::pair<int, int>>()> primaryAt;
};

// Keeps the display awake for a window that is shown (a compositor's way
// wants the window's own surface).
using KeepAwakeFor = std::unique_ptr<KeepAwake> (*)(GtkWindow* shown);

class GtkKioskWindow : public WindowHost {
 public:
  // `pageSettings`: the operator's bounds for the pages (WebKitBrowserView),
  // and how long without input before the kiosk starts over for the next
  // visitor (IdleWatch), if at all.
  GtkKioskWindow(KioskServices services, WindowBackend backend, KeepAwakeFor keepAwake,
                 const PageSettings& pageSettings);
  GtkKioskWindow(const GtkKioskWindow&) = delete;
  GtkKioskWindow& operator=(const GtkKioskWindow&) = delete;
  ~GtkKioskWindow() override;

  // Runs start-up, shows the window and runs the main loop.
  void Run();

  void Maximize() override;

 private:
  struct StopSignal {
    GtkKioskWindow* window;
    int number;
  };

  void ConnectSignals();
  void CoverPrimaryMonitor();
  // On Wayland, the size the window is first laid out at: the monitor's it
  // goes full screen on, as the compositor will make it. The page process
  // starts before the window is shown, and a view the engine resizes after
  // that has it draw its first picture again into a new buffer (16 ms of the
  // main thread on KWin, whose full-screen size came after the start).
  void StartAtMonitorSize(std::optional<int> primary);
  // Where WindowBackend::primaryAt says the primary monitor is, read from
  // the display server anew at each call; nullopt where it says nothing.
  std::optional<std::pair<int, int>> PrimaryCorner() const;
  // The number of GDK's monitor at `corner`, if any.
  std::optional<int> MonitorAt(const std::optional<std::pair<int, int>>& corner) const;
  // Maximize, with the primary's corner as read.
  void FullScreen(const std::optional<std::pair<int, int>>& primaryCorner);
  // Full screen on the primary again once the display has stopped changing.
  void PlaceAgainOnceStill();
  static gboolean OnDisplayStill(gpointer self);

  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean OnMap(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void OnScreenChanged(GdkScreen* screen, gpointer self);
  static gboolean OnStopSignal(gpointer signal);

  GtkWindow* window_;
  WindowBackend backend_;
  KeepAwakeFor keepAwake_;
  DeferredBrowserView browser_;
  WindowKeyState keys_;
  KioskWindow kiosk_;
  std::array<StopSignal, 3> stopSignals_;
  std::unique_ptr<TickThread> tick_;
  std::unique_ptr<KeepAwake> awake_;
  // Full screen waits for the primary the backend names to reach GDK.
  bool awaitingPrimary_ = false;
  guint still_ = 0;                 // the timer of PlaceAgainOnceStill, 0 when none runs
  std::chrono::seconds idleReset_;  // 0: none
  std::unique_ptr<IdleWatch> idle_;
  std::unique_ptr<VisitorInput> input_;
};

}  // namespace tollaven
